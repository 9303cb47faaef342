#pragma once

#include "storage/rowreader.h"

namespace tivelmar::storage {

/// Visits every row of a reader in its order, a page of pageRows rows at a time: first(), then
/// after() the page's last row until a page comes back short. visit(const Row &) is called once a
/// row; a page is read only when the one before it has been visited.
template <class Visit> void eachRow(RowReader &reader, Visit &&visit, int pageRows)
{
    QList<Row> page = reader.first(pageRows);
    while (!page.isEmpty()) {
        for (const Row &row : std::as_const(page))
            visit(row);
        if (page.size() < pageRows)
            return;
        page = reader.after(page.constLast(), pageRows);
    }
}

} // namespace tivelmar::storage
