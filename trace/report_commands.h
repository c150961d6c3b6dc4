// Save Report As and Copy Report, for every window that holds a report: the main window's
// trace and the route monitor's rounds.
#pragma once

#include "trace/trace_report.h"

class QWidget;

namespace trace {

// Asks where to save report and writes it there, whole or not at all, as the name's extension
// (else the dialog's filter) says: text, CSV or JSON. What goes wrong is told in a message box.
void saveReportAs(QWidget* parent, const TraceReport& report);

// Puts report on the clipboard as text, and as CSV (text/csv) beside it.
void copyReport(const TraceReport& report);

}  // namespace trace
