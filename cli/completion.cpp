#include "completion.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <vector>

#include "options.h"
#include "study/parameters.h"

namespace ringjump::cli {

namespace {

// A word for the script, quoted so that bash reads it as it is.
std::string Quoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The value's name the option shows in the help, without the names of its
// checks that CLI11 joins to it.
std::string ValueName(const CLI::Option& option) {
  std::string type = option.get_type_name();
  if (const std::size_t colon = type.find(':'); colon != std::string::npos) type.resize(colon);
  return type;
}

bool LowerWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return std::islower(c) != 0; });
}

// Whether the value is a file's name: FILE, OUT, INPUT, or a name with its
// extension (PLAN.toml, OUT.csv).
bool NamesFile(std::string_view type) {
  if (type == "FILE" || type == "OUT" || type == "INPUT") return true;
  const std::size_t dot = type.find('.');
  return dot != std::string_view::npos && dot > 0 && LowerWord(type.substr(dot + 1));
}

// What the script completes an option's value with: "file", "param" (the
// parameter names, as NAME=), "words W..." (its choices) or "any" (nothing
// to offer); empty for a flag, which takes none.
std::string ValueKind(const CLI::Option& option) {
  if (option.get_items_expected_max() == 0) return "";
  const std::string type = ValueName(option);
  if (NamesFile(type)) return "file";
  if (type.starts_with("NAME=")) return "param";
  // A choice the help spells out (press|release, apex|T): its words.
  if (type.find('|') != std::string::npos) {
    std::vector<std::string> words;
    for (std::size_t from = 0; from <= type.size();) {
      const std::size_t bar = std::min(type.find('|', from), type.size());
      if (const std::string word = type.substr(from, bar - from); LowerWord(word)) words.push_back(word);
      from = bar + 1;
    }
    if (!words.empty()) return "words " + Joined(words);
  }
  // A parameter's option that takes one of the table's names for its values.
  for (const TParamInfo& info : Parameters()) {
    if (info.Type != TParamType::Choice && info.Type != TParamType::Toggle) continue;
    for (const char* spelling : {info.Name, info.Alias})
      if (spelling && option.check_lname(OptionName(spelling).substr(2)))
        return std::string("words ") + info.Choices[0] + " " + info.Choices[1];
  }
  return "any";
}

// Every spelling of an option, with its dashes.
std::vector<std::string> Spellings(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& n : option.get_lnames()) names.push_back("--" + n);
  for (const std::string& n : option.get_snames()) names.push_back("-" + n);
  return names;
}

// The options a command offers (its hidden ones left out), as one word list.
std::string OfferedOptions(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    if (o->nonpositional() && !o->get_group().empty())
      for (const std::string& n : Spellings(*o)) names.push_back(n);
  return Joined(names);
}

// The case arms "'run:--table' | 'run:--trace') REPLY='1 file' ;;": each
// option of the command that takes a value, by what its value is and how
// many words it takes (CLI11 gives a list option every word up to the next
// option).
void AddValueArms(const CLI::App& app, std::map<std::string, std::vector<std::string>>& arms) {
  for (const CLI::Option* o : app.get_options()) {
    if (!o->nonpositional()) continue;
    const std::string kind = ValueKind(*o);
    if (kind.empty()) continue;
    const std::string reply = (o->get_items_expected_max() > 1 ? "* " : "1 ") + kind;
    for (const std::string& n : Spellings(*o)) arms[reply].push_back(Quoted(app.get_name() + ":" + n));
  }
}

// The part of the script that does the work; the tables before it describe
// the program's commands.
constexpr std::string_view kCompleter = R"(
# Sets COMPREPLY to the words of kind $1 ("file", "param", "words W...",
# "any") that start with $2.
_ringjump_cli_values() {
  case $1 in
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$2")
      ;;
    param)
      # NAME=VALUE: the value is the user's.
      [[ $2 == *=* ]] && return
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -S = -W "$_ringjump_cli_parameters" -- "$2")
      ;;
    words\ *) mapfile -t COMPREPLY < <(compgen -W "${1#words }" -- "$2") ;;
  esac
}

_ringjump_cli() {
  COMPREPLY=()
  # Where '=' breaks words (COMP_WORDBREAKS), bash hands --table=FILE over as
  # --table, = and FILE: join them again.
  local words=() glue=0 w i
  for ((i = 0; i <= COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if ((${#words[@]} > 1)) && [[ $w =~ ^=+$ ]]; then
      words[-1]+=$w
      glue=1
    elif ((glue)); then
      words[-1]+=$w
      glue=0
    else
      words+=("$w")
    fi
  done
  local n=$((${#words[@]} - 1)) cur=${words[-1]}
  # The command, and the option before the cursor that still waits for a
  # value (1 word, or * every word up to the next option).
  local command='' pending='' kind='' positionals=0 REPLY
  for ((i = 1; i < n; i++)); do
    w=${words[i]}
    if [[ -z $command ]]; then
      [[ $w == -* ]] || command=$w
      continue
    fi
    ((positionals)) && continue
    if [[ -n $pending ]]; then
      if [[ $pending == 1 || $w != -* ]]; then
        [[ $pending == 1 ]] && pending=''
        continue
      fi
      pending=''
    fi
    case $w in
      --) positionals=1 ;;
      --*=*) ;;
      -?*)
        _ringjump_cli_value "$command:$w"
        if [[ -n $REPLY ]]; then
          pending=${REPLY%% *}
          kind=${REPLY#* }
        fi
        ;;
    esac
  done

  local prefix='' text=$cur
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      _ringjump_cli_options ''
      mapfile -t COMPREPLY < <(compgen -W "$REPLY" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$_ringjump_cli_commands help" -- "$cur")
    fi
    return 0
  fi
  if [[ $command == help ]]; then
    ((n == 2)) && mapfile -t COMPREPLY < <(compgen -W "$_ringjump_cli_commands" -- "$cur")
    return 0
  fi
  _ringjump_cli_options "$command" || return 0
  local options=$REPLY
  if ((positionals)); then
    _ringjump_cli_positional "$command"
    _ringjump_cli_values "$REPLY" "$cur"
  elif [[ $pending == 1 || ( $pending == '*' && $cur != -* ) ]]; then
    _ringjump_cli_values "$kind" "$cur"
  elif [[ $cur == --*=* ]]; then
    # --option=VALUE in one word.
    prefix=${cur%%=*}=
    text=${cur#*=}
    _ringjump_cli_value "$command:${prefix%=}"
    [[ -n $REPLY ]] && _ringjump_cli_values "${REPLY#* }" "$text"
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    _ringjump_cli_positional "$command"
    if [[ -n $REPLY ]]; then
      _ringjump_cli_values "$REPLY" "$cur"
    else
      # A command that takes no file: its options.
      mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    fi
  fi
  # Bash replaces only what follows the word's last '=' where '=' breaks
  # words, and the whole word where it does not.
  local keep=''
  [[ $COMP_WORDBREAKS == *=* && $cur == *=* ]] && keep=${cur%=*}=
  for i in "${!COMPREPLY[@]}"; do
    w=$prefix${COMPREPLY[i]}
    COMPREPLY[i]=${w#"$keep"}
  done
  return 0
}

complete -F _ringjump_cli ringjump-cli
)";

}  // namespace

std::string BashCompletion(const CLI::App& app) {
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  std::string script =
      "# Bash completion of ringjump-cli: its commands, their options and the values these take.\n"
      "# Written by `ringjump-cli --completion bash` from the program's own options; bash-completion\n"
      "# loads it from its completions folder at the first TAB.\n\n";

  std::vector<std::string> names;
  names.reserve(commands.size());
  for (const CLI::App* c : commands) names.push_back(c->get_name());
  script += "_ringjump_cli_commands=" + Quoted(Joined(names)) + "\n";
  std::vector<std::string> parameters;
  for (const TParamInfo& info : Parameters()) parameters.emplace_back(info.Name);
  script += "_ringjump_cli_parameters=" + Quoted(Joined(parameters)) + "\n\n";

  // The program's own options under the empty name; fails for a word that
  // is no command.
  script += "# Sets REPLY to the options of the command $1 ('' for the program's own).\n";
  script += "_ringjump_cli_options() {\n  case $1 in\n";
  script += "    '') REPLY=" + Quoted(OfferedOptions(app)) + " ;;\n";
  for (const CLI::App* c : commands)
    script += "    " + Quoted(c->get_name()) + ") REPLY=" + Quoted(OfferedOptions(*c)) + " ;;\n";
  script += "    *) return 1 ;;\n  esac\n}\n\n";

  script += "# Sets REPLY to how many words (1, or * up to the next option) and what\n";
  script += "# (see _ringjump_cli_values) the option COMMAND:OPTION in $1 takes; empty for a flag.\n";
  script += "_ringjump_cli_value() {\n  case $1 in\n";
  std::map<std::string, std::vector<std::string>> arms;
  for (const CLI::App* c : commands) AddValueArms(*c, arms);
  for (const auto& [reply, patterns] : arms) {
    std::string pattern;
    for (const std::string& p : patterns) pattern += (pattern.empty() ? "" : " | ") + p;
    script += "    " + pattern + ") REPLY=" + Quoted(reply) + " ;;\n";
  }
  script += "    *) REPLY='' ;;\n  esac\n}\n\n";

  script += "# Sets REPLY to file where the command $1 takes files as its arguments.\n";
  script += "_ringjump_cli_positional() {\n  case $1 in\n";
  std::vector<std::string> withFiles;
  for (const CLI::App* c : commands)
    for (const CLI::Option* o : c->get_options())
      if (!o->nonpositional() && NamesFile(ValueName(*o))) {
        withFiles.push_back(Quoted(c->get_name()));
        break;
      }
  if (!withFiles.empty()) {
    std::string pattern;
    for (const std::string& p : withFiles) pattern += (pattern.empty() ? "" : " | ") + p;
    script += "    " + pattern + ") REPLY='file' ;;\n";
  }
  script += "    *) REPLY='' ;;\n  esac\n}\n";
  script += kCompleter;
  return script;
}

}  // namespace ringjump::cli
