#pragma once
// The files the plot command draws, read back: the jump-analysis table (CSV,
// point decimal, an empty field for a missing value), the time series of
// `trace` and `run --trace` (tab-separated, the user's decimal separator) and
// a study's table with the record beside it. Columns are found by their
// names in the header line.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "delimited.h"
#include "plot_data.h"
#include "study/plan.h"

namespace ringjump {

enum class TInputKind { Table, TimeSeries, Study, Fit, Sensitivity };

// What a file's text holds, told by its first line: tab-separated is a time
// series, a line from `run,` to `status` a study's table, from `line,` to
// `normalised_residual,status` a fit's table, from `output,parameter,first_order,` a
// sensitivity analysis's indices, anything else a table. Throws InputError for an empty text and for a
// result file (1.txt), which holds no jumps to draw.
TInputKind InputKindOf(const std::filesystem::path& file, const std::string& text);

// The same, the file read first.
TInputKind InputKindOf(const std::filesystem::path& file);

// The length, the values of `columns` and the outcome of every row of a
// table. Throws InputError for a table without rows or a column it lacks.
std::vector<TSweepPoint> ParseSweepTable(const std::filesystem::path& file, const std::string& text,
                                         const std::vector<std::string>& columns = DefaultSweepColumns());
std::vector<TSweepPoint> ReadSweepTable(const std::filesystem::path& file,
                                        const std::vector<std::string>& columns = DefaultSweepColumns());

// Time, height, vel and est of every row (timed from the release when the
// file has `since_release`), the phases when it has `phase`, and the
// energies when asked for (then they must be there). A number may have a
// point or a comma whatever the user's separator, so that a series written
// in one locale reads in another. Throws InputError for a series without rows.
TTimeSeries ParseTimeSeries(const std::filesystem::path& file, const std::string& text,
                            const std::string& decimalSeparator, bool energies);
TTimeSeries ReadTimeSeries(const std::filesystem::path& file, const std::string& decimalSeparator, bool energies);

// A study's table (study_table.h) and the plan of the record beside it
// (run_record.h): the axes, and per row its place on them (by its run
// index in the plan), every column but run and status as numbers, and its
// status. Throws InputError naming the file (and line) when the record is
// missing or not a study's, or a row does not read or is no run of the plan.
TStudyData ReadStudyTable(const std::filesystem::path& file);

// The same from the table's text, with the plan of its record and the
// number of runs the table is to have.
TStudyData ParseStudyTable(const std::filesystem::path& file, const std::string& text, const TStudyPlan& plan,
                           std::size_t expected);

// The measurements of a measured file (as fit reads it) to draw beside a
// plot with `across` across: one set per column named as a result column
// (apex_sim_m), with the sigmas of a `<column>_sigma` column beside it.
// Throws InputError naming the file when it has no such column, varies
// another parameter than `across` (or more than one), or does not read.
std::vector<TMeasuredPoints> ParseMeasuredPoints(const std::filesystem::path& file, const std::string& text,
                                                 TParam across);

}  // namespace ringjump
