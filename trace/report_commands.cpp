// The save dialog and the clipboard's two forms of a report.
#include "trace/report_commands.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>

#include "trace/report_csv.h"
#include "trace/report_format.h"
#include "trace/report_json.h"
#include "trace/report_text.h"
#include "ui/message_box.h"

namespace trace {

namespace {

// The save dialog's filters, in the order of ReportFormat.
const char* const kReportFilters[] = {"Text (*.txt)", "CSV (*.csv)", "JSON (*.json)"};

ReportFormat formatOfFilter(const QString& filter) {
    for (int f = 0; f < 3; ++f)
        if (filter == QLatin1String(kReportFilters[f])) return static_cast<ReportFormat>(f);
    return ReportFormat::Text;
}

// Writes the whole document or nothing: a temporary file in the same folder, renamed at the end.
// Empty on success, else what the user is told.
QString saveDocument(const QString& path, const std::string& document) {
    QSaveFile file(path);
    // What cannot be opened is the temporary file beside it: the folder is what refuses.
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The report could not be saved in the folder %1: %2.")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), file.errorString());
    const auto size = static_cast<qint64>(document.size());
    if (file.write(document.data(), size) == size && file.commit()) return {};
    return QStringLiteral("The report could not be saved as %1: %2.")
        .arg(QDir::toNativeSeparators(path), file.errorString());
}

}  // namespace

void saveReportAs(QWidget* parent, const TraceReport& report) {
    QFileDialog dialog(parent, QStringLiteral("Save Report As"));
    dialog.setObjectName(QStringLiteral("dlgSaveReport"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const char* filter : kReportFilters) filters << QString::fromLatin1(filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(
        QDir::home().filePath(QString::fromStdString(reportFileName(report, ReportFormat::Text))));
    // Another filter gives a name of ours that filter's extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         const QString suffix =
                             QString::fromLatin1(reportFormatExtension(formatOfFilter(filter)));
                         dialog.setDefaultSuffix(suffix);
                         const QString name = dialog.selectedFiles().value(0);
                         if (reportFormatOfFile(name.toStdString()))
                             dialog.selectFile(QFileInfo(name).completeBaseName() + '.' + suffix);
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    const ReportFormat format = reportFormatOfFile(path.toStdString())
                                    .value_or(formatOfFilter(dialog.selectedNameFilter()));
    const QString problem = saveDocument(path, reportDocument(report, format, &reportJson));
    if (!problem.isEmpty())
        ui::messageSink().show(problem.toStdString(), {}, core::MessageIcon::Warning);
}

void copyReport(const TraceReport& report) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(reportText(report)));
    data->setData(QStringLiteral("text/csv"), QByteArray::fromStdString(reportCsv(report)));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace trace
