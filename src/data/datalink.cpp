/*
 * Registers a link with one data source at a time, and detaches it on destruction so that the
 * source keeps no dead pointer.
 */
#include "data/datalink.h"

#include "data/tdatasource.h"

namespace tivelmar {

DataLink::~DataLink()
{
    setDataSource(nullptr);
}

void DataLink::setDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->addLink(this);
}

} // namespace tivelmar
