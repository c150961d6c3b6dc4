// The report's three documents by name and file extension, and the name a saved one is offered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "trace/trace_report.h"

namespace trace {

enum class ReportFormat { Text, Csv, Json };

// "text", "csv" or "json".
std::optional<ReportFormat> reportFormatNamed(std::string_view name);
// By the file name's extension: .txt, .csv or .json, in any case.
std::optional<ReportFormat> reportFormatOfFile(std::string_view fileName);
// "txt", "csv" or "json".
const char* reportFormatExtension(ReportFormat format);

// The JSON writer, which needs Qt: the command line loads it only when asked for JSON.
using JsonWriter = std::string (*)(const TraceReport& report);

// The document as a file holds it: the text's last line ends in a line break too.
std::string reportDocument(const TraceReport& report, ReportFormat format, JsonWriter json);

// trace-<target>-<yyyymmdd-hhmmss>.<extension>, the target as typed with every character that
// is no letter, digit, '.', '-' or '_' made '_', the time the trace started, in local time.
std::string reportFileName(const TraceReport& report, ReportFormat format);

}  // namespace trace
