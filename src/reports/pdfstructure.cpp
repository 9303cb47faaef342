/*
 * Builds the structure tree of a tagged PDF while its pages are still being made. addPage() queues
 * a page's texts and content under m_mutex; run(), on the structure's own thread, takes the whole
 * queue at once, deflates each content and has tagPage() write the page's elements. What the
 * document, the table and the parent tree need from each page gathers as text in members that only
 * that thread touches until finish() has joined it. finish() then writes the top of the tree, and
 * must come once, after the last addPage().
 */
#include "reports/pdfstructure.h"

#include "reports/deflater.h"
#include "reports/pdffile.h"

#include <charconv>

namespace tivelmar {

namespace {

// Pages handed to the structure's thread at once: waking a thread costs more than a page's
// elements, so it is woken for several.
constexpr size_t pagesAtOnce = 8;
// Pages that may wait for it, so that memory stays flat when it falls behind.
constexpr size_t mostWaiting = 16;

// Appends a number, or a reference to an object and a blank: written by the thousand, so
// without a string of their own.
void appendNumber(std::string &into, int number)
{
    // An int takes at most 11 characters, sign included, so the conversion cannot run out of room.
    char digits[16];
    into.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
}

void appendReference(std::string &into, int number)
{
    appendNumber(into, number);
    into.append(" 0 R ");
}

QByteArray reference(int number)
{
    return QByteArray::number(number) + " 0 R";
}

} // namespace

PdfStructure::PdfStructure(PdfFile &file)
    : m_file(file)
    , m_root(file.reserve())
    , m_document(file.reserve())
    , m_table(file.reserve())
    , m_streams(file)
    , m_thread([this] { run(); })
{}

PdfStructure::~PdfStructure()
{
    // Destroying a thread that is still joinable ends the program. After finish() the thread is
    // already joined and this does nothing.
    stopThread();
}

// Abandons the pages still waiting. A batch already taken is worked through first, since run()
// looks at m_stopping only between batches.
void PdfStructure::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock, so that the change cannot fall between the thread's test of its
        // condition and its going to sleep, which would lose the wake-up.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_thread.join();
}

int PdfStructure::addPage(std::span<const PdfContent::Tagged> tagged, int page, int contents,
                          std::string memory, size_t length)
{
    // Only pages with texts use up a key, so keys run from 0 without gaps and m_keys is also the
    // next free one.
    const int key = tagged.empty() ? -1 : m_keys++;
    std::unique_lock lock(m_mutex);
    // With 16 pages waiting the caller sleeps until the thread takes them. A failure ends the wait
    // too: the thread has gone by then and would never make room.
    m_room.wait(lock, [this] { return m_waiting.pages.size() < mostWaiting || m_failure; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    // The texts are copied, so the span need not outlive the call. The three lists grow under one
    // lock, which keeps contents[i] the content of pages[i].
    m_waiting.texts.insert(m_waiting.texts.end(), tagged.begin(), tagged.end());
    m_waiting.pages.push_back({tagged.size(), page, key, contents, length});
    m_waiting.contents.push_back(std::move(memory));
    // Below 8 pages the thread is left asleep; a last, smaller batch is taken when finish() sets
    // m_finishing.
    const bool wake = m_waiting.pages.size() >= pagesAtOnce;
    // Released before the wake-up, so that the woken thread does not run straight into a held
    // mutex.
    lock.unlock();
    if (wake)
        m_work.notify_one();
    return key;
}

std::string PdfStructure::spareMemory()
{
    const std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::string memory = std::move(m_spare.back());
    m_spare.pop_back();
    return memory;
}

void PdfStructure::run()
{
    // Kept across batches: the swap below gives its emptied vectors, with the memory they hold,
    // back to the queue.
    Pages taken;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(
                lock, [this] { return m_waiting.pages.size() >= pagesAtOnce || m_finishing || m_stopping; });
            if (m_stopping)
                return;
            // Tested after the wait rather than m_finishing itself, so pages still queued when
            // finish() is called are taken first and the loop ends on the next turn.
            if (m_waiting.pages.empty())
                break; // finishing, every page taken
            std::swap(taken, m_waiting);
        }
        m_room.notify_one();
        try {
            const std::span<const PdfContent::Tagged> texts(taken.texts);
            // Start of the current page's texts in the common list. Pages with 3, 0 and 5 texts
            // take 0 to 2, nothing, and 3 to 7.
            size_t from = 0;
            for (size_t i = 0; i < taken.pages.size(); ++i) {
                const Pages::Page &entry = taken.pages[i];
                QByteArray deflated;
                if (!Deflater::deflate(QByteArrayView(taken.contents[i].data(), qsizetype(entry.length)),
                                       deflated))
                    m_file.fail(QStringLiteral("its contents could not be compressed"));
                // The caller's thread may be writing page objects at the same time, so PdfFile has
                // to accept calls from both threads.
                m_file.addStream(entry.contents, {}, std::move(deflated));
                if (entry.texts > 0)
                    tagPage(texts.subspan(from, entry.texts), entry.page, entry.key);
                from += entry.texts;
            }
        } catch (...) {
            // An exception leaving the thread's function would end the program. It is kept for
            // addPage() or finish() to rethrow, and a caller waiting for room is woken to find it.
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
            m_room.notify_one();
            return;
        }
        {
            // The memory goes back to the thread that made it, to be filled again.
            const std::lock_guard lock(m_mutex);
            for (std::string &memory : taken.contents)
                m_spare.push_back(std::move(memory));
        }
        // Must be empty before the next swap, or these pages would return to the queue and be
        // written twice.
        taken.texts.clear();
        taken.pages.clear();
        taken.contents.clear();
    }
    try {
        // Done on this thread, as the one that uses m_streams.
        m_streams.finish();
    } catch (...) {
        m_failure = std::current_exception(); // read once this thread has ended
    }
}

// Writes one leaf element and answers its number. With type TD, parent 57, page 12 and mcid 4 it
// writes <</S/TD/P 57 0 R/Pg 12 0 R/K 4>>; a negative mcid leaves out the page and the content. It
// builds in m_scratch because tagPage() is filling m_cells meanwhile.
int PdfStructure::element(const char *type, int parent, int page, int mcid, const char *more)
{
    const int number = m_streams.reserve();
    m_scratch.clear();
    // A reference ends with R, which the next key's slash delimits.
    m_scratch.append("<</S/").append(type).append("/P ");
    appendNumber(m_scratch, parent);
    m_scratch.append(" 0 R");
    if (mcid >= 0) {
        m_scratch.append("/Pg ");
        appendNumber(m_scratch, page);
        m_scratch.append(" 0 R/K ");
        appendNumber(m_scratch, mcid);
    }
    m_scratch.append(more).append(">>");
    m_streams.write(number, m_scratch);
    return number;
}

// Splits the texts into runs of equal group and makes each run either a table row or separate
// paragraphs. The part of a run's first text decides for the whole run. Numbers are reserved
// before children are written, since a child names its parent, while the parent is written last,
// since it lists its children.
void PdfStructure::tagPage(std::span<const PdfContent::Tagged> tagged, int page, int key)
{
    m_byMcid.clear(); // each marked content's element, for the parent tree
    const auto note = [&](int mcid, int number) {
        if (mcid < 0)
            return;
        // Gaps are filled with 0, which stands for no element.
        if (size_t(mcid) >= m_byMcid.size())
            m_byMcid.resize(size_t(mcid) + 1, 0);
        m_byMcid[size_t(mcid)] = number;
    };
    int body = 0;
    m_bodyRows.clear();
    for (size_t at = 0; at < tagged.size();) {
        const PdfContent::Tagged &first = tagged[at];
        size_t end = at;
        // Groups 1, 1, 2, 2, 2 give the runs 0 to 1 and 2 to 4. A run holds at least its first
        // text, so the outer loop always advances.
        while (end < tagged.size() && tagged[end].group == first.group)
            ++end;
        if (first.part == PagePart::ColumnHeader || first.part == PagePart::Row) {
            // A row of cells: the header's under the table's head, the others under the page's body.
            const bool header = first.part == PagePart::ColumnHeader;
            int parent = 0;
            if (header) {
                parent = m_streams.reserve();
                appendReference(m_tableKids, parent);
            } else {
                // The body is reserved at the page's first row, which places it after a header met
                // earlier on the page; a page without rows gets none.
                if (body == 0) {
                    body = m_streams.reserve();
                    appendReference(m_tableKids, body);
                }
                parent = body;
            }
            const int row = m_streams.reserve();
            m_cells = "<</S/TR/P ";
            appendReference(m_cells, parent);
            m_cells += "/K [";
            for (size_t i = at; i < end; ++i) {
                const int cell = element(header ? "TH" : "TD", row, page, tagged[i].mcid,
                                         header ? "/A <</O/Table/Scope/Column>>" : "");
                note(tagged[i].mcid, cell);
                appendReference(m_cells, cell);
            }
            m_cells += "]>>";
            m_streams.write(row, m_cells);
            if (header) {
                std::string head = "<</S/THead/P ";
                appendReference(head, m_table);
                head += "/K ";
                appendReference(head, row);
                head += ">>";
                m_streams.write(parent, head);
            } else {
                appendReference(m_bodyRows, row);
            }
        } else {
            for (size_t i = at; i < end; ++i) {
                const int paragraph =
                    element(tagged[i].heading ? "H1" : "P", m_document, page, tagged[i].mcid, "");
                note(tagged[i].mcid, paragraph);
                appendReference(first.part == PagePart::Summary ? m_afterTable : m_beforeTable, paragraph);
            }
        }
        at = end;
    }
    if (body != 0) {
        m_cells = "<</S/TBody/P ";
        appendReference(m_cells, m_table);
        m_cells += "/K [";
        m_cells += m_bodyRows;
        m_cells += "]>>";
        m_streams.write(body, m_cells);
    }
    m_cells = "[";
    // The position in the array is the mcid, so gaps must be kept: elements for 0, 1 and 3 give
    // two references, null, and a reference.
    for (const int number : m_byMcid) {
        if (number)
            appendReference(m_cells, number);
        else
            m_cells += "null ";
    }
    m_cells += ']';
    const int array = m_streams.reserve();
    m_streams.write(array, m_cells);
    // Pages are taken in the order they were added, so the keys come out ascending, as a number
    // tree requires.
    appendNumber(m_parentTree, key);
    m_parentTree += ' ';
    appendReference(m_parentTree, array);
}

void PdfStructure::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_work.notify_one();
    m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    // The document, with the table between the title and the summary.
    QByteArray documentKids = QByteArray::fromStdString(m_beforeTable);
    // Empty when no page had a column header or a row; the table is then left out of the
    // document's children.
    if (!m_tableKids.empty()) {
        m_file.writeObject(m_table, "<< /S /Table /P " + reference(m_document) + " /K [" +
                                        QByteArray::fromStdString(m_tableKids) + "] >>");
        documentKids += reference(m_table) + ' ';
    } else {
        m_file.writeObject(m_table, "<< /S /Table /P " + reference(m_document) + " >>"); // never referred to
    }
    documentKids += QByteArray::fromStdString(m_afterTable);
    m_file.writeObject(m_document,
                       "<< /S /Document /P " + reference(m_root) + " /K [" + documentKids + "] >>");
    const int parentTree = m_file.reserve();
    m_file.writeObject(parentTree, "<< /Nums [" + QByteArray::fromStdString(m_parentTree) + "] >>");
    // Three tagged pages use keys 0, 1 and 2, so the next key is 3.
    m_file.writeObject(m_root, "<< /Type /StructTreeRoot /K " + reference(m_document) + " /ParentTree " +
                                   reference(parentTree) + " /ParentTreeNextKey " +
                                   QByteArray::number(m_keys) + " >>");
}

} // namespace tivelmar
