// CSV read back the way a script would: Python's csv module, its rows handed over as JSON.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <string>
#include <vector>

namespace test {

// Hands the CSV to python3 through a temporary file and rebuilds its rows from the JSON printed
// back. The EXPECT checks record a failure without stopping, so output that doesn't parse gives no
// rows.
inline std::vector<std::vector<QString>> pythonCsvRows(const std::string& csv) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(csv.data(), static_cast<qint64>(csv.size()));
    // Flushes the buffered bytes before Python opens the file by name; the file stays on disk
    // until the object is destroyed.
    file.close();
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n",
                             file.fileName()});
    EXPECT_TRUE(python.waitForFinished(10000));
    // Malformed CSV raises under strict=True and so ends in a non-zero exit code.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<std::vector<QString>> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        // Added before its cells, so a blank CSV line still counts as an empty row.
        rows.emplace_back();
        for (const QJsonValue& cell : row.toArray()) rows.back().push_back(cell.toString());
    }
    return rows;
}

}  // namespace test
