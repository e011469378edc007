/*
 * Builds the track table's columns: the fixed "#" column, then one editable column per configured
 * tag column, headed by its English name and the user's Japanese heading, then the fixed file
 * columns, of which only Filename is editable.
 */
#include "core/table_column.h"

namespace vellora {

using namespace Qt::StringLiterals;

const std::vector<TableColumn> SYSTEM_PREFIX = {{u"#"_s, u"#"_s, u"number"_s, false}};
const std::vector<TableColumn> SYSTEM_SUFFIX = {
    {u"Filename"_s, u"ファイル名"_s, u"filename"_s, true},
    {u"Format"_s, u"形式"_s, u"codec"_s, false},
    {u"Quality"_s, u"音質"_s, u"quality_text"_s, false},
    {u"Duration"_s, u"長さ"_s, u"duration_text"_s, false},
};

std::vector<TableColumn> build_table_columns(const std::vector<TagColumn> &tag_columns)
{
    std::vector<TableColumn> columns = SYSTEM_PREFIX;
    for (const TagColumn &column : tag_columns)
        columns.push_back({english_tag_name(column.key), column.ja, column.key, true});
    columns.insert(columns.end(), SYSTEM_SUFFIX.begin(), SYSTEM_SUFFIX.end());
    return columns;
}

} // namespace vellora
