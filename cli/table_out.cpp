#include "table_out.h"

#include "output.h"

namespace ringjump::cli {

TLineSink::TLineSink(const std::string& target, TSinkKind kind, std::FILE* out) : target_(target), out_(out) {
  if (target == "-") return;
  if (kind == TSinkKind::Streamed)
    streamed_.emplace(target, TMeasureFile::TKeepForNow{});
  else
    whole_.emplace(target);
}

void TLineSink::Begin() {
  if (streamed_) streamed_->Empty();
}

void TLineSink::WriteLine(std::string_view text) {
  if (streamed_) {
    streamed_->WriteLine(text);
    return;
  }
  std::string line(text);
  line += "\r\n";
  Write(line);
}

void TLineSink::Write(std::string_view text) {
  if (whole_)
    whole_->Write(text);
  else if (streamed_)
    throw FileError("Cannot write '" + target_ + "': only whole lines go to this file");
  else
    WriteOut(out_, text);
}

void TLineSink::Close() {
  if (streamed_)
    streamed_->Close();
  else if (whole_)
    whole_->Commit();
  else
    FlushOut(out_);
}

void TLineSink::Discard() {
  if (whole_) whole_->Discard();
}

}  // namespace ringjump::cli
