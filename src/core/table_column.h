#pragma once

#include "core/tag_schema.h"

#include <QString>

#include <vector>

namespace vellora {

// One column of the track table: its two headers, the key of the value it shows, and whether
// cells of the column can be edited.
struct TableColumn
{
    QString english;
    QString japanese;
    QString key;
    bool editable = false;
};

extern const std::vector<TableColumn> SYSTEM_PREFIX;
extern const std::vector<TableColumn> SYSTEM_SUFFIX;

// "#", one column per configured tag column, then Filename, Format, Quality and Duration.
std::vector<TableColumn> build_table_columns(const std::vector<TagColumn> &tag_columns);

} // namespace vellora
