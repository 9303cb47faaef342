/*
 * Stands between one cursor and the links of the controls that show it. It registers with the
 * cursor, tells its links when the cursor is exchanged, and lets go of both sides when destroyed.
 */
#include "data/tdatasource.h"

#include "data/datalink.h"
#include "data/ttable.h"

#include <algorithm>

namespace tivelmar {

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    // Walks a copy, so a link that calls removeLink() meanwhile cannot upset the loop.
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->setDataSource(nullptr);
}

TTable *TDataSource::dataSet() const
{
    return m_dataSet;
}

void TDataSource::setDataSet(TTable *table)
{
    if (table == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    m_dataSet = table;
    if (m_dataSet)
        m_dataSet->attachDataSource(this);
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->activeChanged();
}

void TDataSource::edit()
{
    // A closed cursor, or one already editing, is left alone.
    if (m_autoEdit && m_dataSet && m_dataSet->state() == TTable::State::Browse)
        m_dataSet->edit();
}

void TDataSource::addLink(DataLink *link)
{
    if (link && std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDataSource::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

} // namespace tivelmar
