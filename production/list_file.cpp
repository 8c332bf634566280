/*
 * Reads a customer's list file into values with their line numbers, refusing unreadable, empty or
 * repeating files with a filled-in message. Read_List_File hashes the raw bytes and drops a
 * leading byte order mark. It then hands the text either to Csv_Records, which splits it with
 * Split_Csv and picks one column, or to Plain_Records. Duplicates are found by sorting indices, so
 * the records keep file order.
 */
#include "list_file.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace kvd {

namespace T = Production_Texts;

namespace {

// A CSV's rows as RFC 4180 writes them: commas between fields, a field in double quotes
// may hold commas, line breaks and doubled quotes. Each row with the line it begins on.
struct Csv_Row {
    int64_t Line = 0;
    QStringList Fields;
};

// On an unclosed quote it returns false, with open_quote_line set to the line where that row
// began.
bool Split_Csv(const QString& text, std::vector<Csv_Row>& rows, int64_t& open_quote_line)
{
    Csv_Row row;
    QString field;
    int64_t line = 1;
    row.Line = 1;
    bool quoted = false, any = false;
    const auto end_row = [&] {
        row.Fields << field;
        // A row is kept when it had a quoted field, a comma or non-blank text. A blank line is
        // dropped, but a line of "" or bare commas stays and is refused later as empty.
        if (any || row.Fields.size() > 1 || !field.trimmed().isEmpty())
            rows.push_back(std::move(row));
        row = Csv_Row{};
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // A line break inside quotes advances the count without ending the row, so the
                // next row's Line still matches the file.
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"') {
            // A quote opens a quoted field only at its start, and spaces before it are discarded.
            // Characters after the closing quote join the same field, so "ab"c reads as abc.
            if (field.trimmed().isEmpty()) {
                field.clear();
                quoted = any = true;
                continue;
            }
            field += c; // a quote inside an unquoted field stands for itself
        } else if (c == ',') {
            row.Fields << field;
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // A \r\n pair ends one row, and a lone \r also ends a row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            end_row();
            row.Line = ++line;
        } else {
            field += c;
        }
    }
    if (quoted) {
        open_quote_line = row.Line;
        return false;
    }
    // The last row needs no line break. A trailing break leaves a single empty field, which
    // end_row drops.
    end_row();
    return true;
}

// The file's records from its column of a CSV: its header row first.
bool Csv_Records(const QString& text, const std::string& name, const std::string& column, List_File& file,
                 std::string& error)
{
    std::vector<Csv_Row> rows;
    int64_t open_line = 0;
    if (!Split_Csv(text, rows, open_line)) {
        error = Filled(T::List_Open_Quote, name, open_line);
        return false;
    }
    if (rows.empty())
        return true;
    QStringList headings;
    for (const QString& heading : rows.front().Fields)
        headings << heading.trimmed();
    qsizetype at = -1;
    // Without a column name only a single-column CSV is accepted. A row shorter than the header
    // yields an empty value and is refused with its line.
    if (column.empty()) {
        if (headings.size() != 1) {
            error = Filled(T::List_Which_Column, name, headings.join(", "));
            return false;
        }
        at = 0;
    } else {
        at = headings.indexOf(QString::fromStdString(column).trimmed());
        if (at < 0) {
            error = Filled(T::List_No_Column, name, column, headings.join(", "));
            return false;
        }
    }
    file.Column = headings[at].toStdString();
    for (size_t i = 1; i < rows.size(); ++i) {
        const Csv_Row& row = rows[i];
        const QString value = at < row.Fields.size() ? row.Fields[at].trimmed() : QString();
        if (value.isEmpty()) {
            error = Filled(T::List_Line_Empty, name, row.Line, file.Column);
            return false;
        }
        file.Records.push_back({row.Line, value.toStdString()});
    }
    return true;
}

void Plain_Records(const QString& text, List_File& file)
{
    // Every line is counted, blank ones too, so the numbers match the file.
    int64_t line = 0;
    for (const QStringView row : QStringView(text).split('\n')) {
        ++line;
        const QString value = row.trimmed().toString(); // a \r of a Windows file goes with the spaces
        if (!value.isEmpty())
            file.Records.push_back({line, value.toStdString()});
    }
}

} // namespace

std::optional<List_File> Read_List_File(const std::string& path, const std::string& column, bool secret,
                                        std::string& error)
{
    QFile in(QString::fromStdString(path));
    const QFileInfo info(in);
    const std::string name = info.fileName().toStdString();
    if (!info.isFile() || !in.open(QIODevice::ReadOnly)) {
        error = Filled(T::List_File_Unreadable, path);
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        error = Filled(T::List_File_Unreadable, path);
        return std::nullopt;
    }
    List_File file;
    file.Name = name;
    // The hash covers the bytes as read, before the byte order mark is removed.
    file.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) // a byte order mark some spreadsheets write
        text.remove(0, 1);
    if (!column.empty() || info.suffix().compare("csv", Qt::CaseInsensitive) == 0) {
        if (!Csv_Records(text, name, column, file, error))
            return std::nullopt;
    } else {
        Plain_Records(text, file);
    }
    if (file.Records.empty()) {
        error = Filled(T::List_File_Empty, name);
        return std::nullopt;
    }
    // The records in the order of their values, the earlier line first among equals: a
    // value given again stands right after its first line.
    std::vector<uint32_t> order(file.Records.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return file.Records[a].Value < file.Records[b].Value; });
    const List_Record* first_repeat = nullptr;
    const List_Record* repeated = nullptr;
    for (size_t i = 1; i < order.size(); ++i) {
        const List_Record& earlier = file.Records[order[i - 1]];
        const List_Record& later = file.Records[order[i]];
        if (earlier.Value == later.Value && (!first_repeat || later.Line < first_repeat->Line)) {
            first_repeat = &later;
            repeated = &earlier;
            while (i + 1 < order.size() && file.Records[order[i + 1]].Value == later.Value)
                ++i; // a third and later line of the value: the second is the one to name
        }
    }
    if (first_repeat) {
        error = Filled(T::List_Repeated, name, first_repeat->Line, repeated->Line,
                       secret ? std::string() : Filled(T::List_Repeated_Value, first_repeat->Value));
        return std::nullopt;
    }
    return file;
}

} // namespace kvd
