#pragma once

#include <csv.h>

#include <string>
#include <vector>

namespace KV::Test
{
// A ";"-separated file read by libcsv as a spreadsheet reads it (RFC 4180
// quoting: fields in double quotes may hold the separator, quotes written
// twice and line breaks). Every line of the reports ends with ";", so each
// row ends with one empty field.
class KvCsvTable
{
public:
    using Row = std::vector<std::string>;

    explicit KvCsvTable(const std::string& text)
    {
        csv_parser parser{};
        m_ok = csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) == 0;
        if (!m_ok)
            return;
        csv_set_delim(&parser, ';');
        // Blanks are part of a field, as in a spreadsheet.
        csv_set_space_func(&parser, [](unsigned char) { return 0; });
        m_ok = csv_parse(&parser, text.data(), text.size(), &KvCsvTable::onField, &KvCsvTable::onRow, this) ==
                   text.size() &&
               csv_fini(&parser, &KvCsvTable::onField, &KvCsvTable::onRow, this) == 0;
        csv_free(&parser);
    }

    bool isParsed() const { return m_ok; }
    const std::vector<Row>& rows() const { return m_rows; }

private:
    static void onField(void* data, size_t size, void* self)
    {
        static_cast<KvCsvTable*>(self)->m_current.emplace_back(data != nullptr ? static_cast<const char*>(data) : "",
                                                                data != nullptr ? size : 0);
    }
    static void onRow(int, void* self)
    {
        auto* table = static_cast<KvCsvTable*>(self);
        table->m_rows.push_back(std::move(table->m_current));
        table->m_current.clear();
    }

    std::vector<Row> m_rows;
    Row m_current;
    bool m_ok = false;
};
} // namespace KV::Test
