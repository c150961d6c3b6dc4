// Which document a name or a file's extension asks for, and what a saved one is called.
#include "trace/report_format.h"

#include <cctype>
#include <ctime>

#include "trace/report_csv.h"
#include "trace/report_text.h"

namespace trace {

namespace {

// Ties each report format to its name and file extension, and produces the document and file name
// for a save. The lookups by name, by extension and by format all walk the one table kFormats, so
// a new format needs a row here as well as a case in reportDocument. Both lookups from text return
// nullopt when nothing matches and leave the fallback to the caller. reportDocument hands over to
// the writer of the format asked for.
constexpr struct {
    ReportFormat format;
    const char* name;
    const char* extension;
} kFormats[] = {{ReportFormat::Text, "text", "txt"},
                {ReportFormat::Csv, "csv", "csv"},
                {ReportFormat::Json, "json", "json"}};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be, hence the casts to unsigned char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The match is exact, so "CSV" is not found here, though the extension .CSV is found below.
std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
    for (const auto& f : kFormats)
        if (name == f.name) return f.format;
    return std::nullopt;
}

std::optional<ReportFormat> reportFormatOfFile(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "run.d/report" has no
    // extension. A name ending in a dot passes this test but matches no row.
    if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos)
        return std::nullopt;
    for (const auto& f : kFormats)
        if (sameIgnoringCase(fileName.substr(dot + 1), f.extension)) return f.format;
    return std::nullopt;
}

const char* reportFormatExtension(ReportFormat format) {
    for (const auto& f : kFormats)
        if (f.format == format) return f.extension;
    return "txt";
}

std::string reportDocument(const TraceReport& report, ReportFormat format, JsonWriter json) {
    switch (format) {
        case ReportFormat::Csv:
            return reportCsv(report);
        case ReportFormat::Json:
            // The only place json is called, so the pointer is not used for the other two formats.
            return json(report);
        case ReportFormat::Text:
            break;
    }
    std::string text = reportText(report);
    // An empty text stays empty, without a lone line break.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

std::string reportFileName(const TraceReport& report, ReportFormat format) {
    std::string target = report.target.input;
    for (char& c : target) {
        const auto u = static_cast<unsigned char>(c);
        // The test below 0x80 comes first so that a locale cannot let other bytes pass as letters.
        // Each byte is replaced by itself: "fe80::1%eth0" becomes "fe80__1_eth0", and a two-byte
        // UTF-8 letter becomes two underscores. A slash is replaced too, so the target cannot add
        // a folder to the name.
        if (!(u < 0x80 && (std::isalnum(u) || c == '.' || c == '-' || c == '_'))) c = '_';
    }
    const std::time_t started = std::chrono::system_clock::to_time_t(report.started);
    std::tm local{};
    ::localtime_r(&started, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return "trace-" + target + "-" + stamp + "." + reportFormatExtension(format);
}

}  // namespace trace
