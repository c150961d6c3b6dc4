// The report's JSON writer as a module of its own, which the command line loads only for JSON.
#include "trace/report_format.h"
#include "trace/report_json.h"

extern "C" __attribute__((visibility("default"))) const trace::JsonWriter ostrelleReportJson =
    &trace::reportJson;
