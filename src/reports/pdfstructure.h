#pragma once

#include "reports/pdfcontent.h"
#include "reports/pdfobjectstreams.h"

#include <QByteArray>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tivelmar {

class PdfFile;

/// The structure tree of a tagged file: the document holds the title's headings and paragraphs,
/// the table (its header, then a body of rows for each page) and the summary's paragraphs. A
/// page's elements (some nine for each row) are made and packed into deflated object streams on a
/// thread of its own while the pages after it are laid out, and the page's content is deflated
/// there too, so that one wake of the thread serves both; only what a page adds to the document
/// and the table is kept, so memory stays flat in the rows. A failure there is thrown by the
/// next call.
class PdfStructure {
public:
    /// The tree's own objects are numbered in file at once.
    explicit PdfStructure(PdfFile &file);
    ~PdfStructure();
    PdfStructure(const PdfStructure &) = delete;
    PdfStructure &operator=(const PdfStructure &) = delete;

    /// The structure tree root, for the catalog.
    int root() const { return m_root; }
    /// Takes a page's tagged texts in their content's order (none: the page adds nothing) and
    /// its content, the first length bytes of memory, for the stream object contents; page is its
    /// page object. Answers the page's key in the parent tree, -1 for none.
    int addPage(std::span<const PdfContent::Tagged> tagged, int page, int contents, std::string memory,
                size_t length);
    /// The memory of a content deflated, to fill again (empty when none is back yet).
    std::string spareMemory();
    /// Writes the tree's top once every page's elements are in the file.
    void finish();

private:
    /// Pages waiting or taken: their texts one after the other, so that the memory of both
    /// threads is filled again, never given from one to the other.
    struct Pages {
        struct Page {
            size_t texts = 0; // of the texts, from where the page before ends
            int page = 0;
            int key = 0;
            int contents = 0;
            size_t length = 0;
        };
        std::vector<PdfContent::Tagged> texts;
        std::vector<Page> pages;
        std::vector<std::string> contents; // by page
    };

    void run();
    void tagPage(std::span<const PdfContent::Tagged> tagged, int page, int key);
    int element(const char *type, int parent, int page, int mcid, const char *more);
    void stopThread();

    PdfFile &m_file;
    int m_root = 0;
    int m_document = 0;
    int m_table = 0;
    int m_keys = 0; // pages that added to the tree

    // Made on the structure's thread, read once it has ended.
    PdfObjectStreams m_streams;
    std::string m_beforeTable; // the document's children, as references
    std::string m_afterTable;
    std::string m_tableKids;
    std::string m_parentTree; // the number tree's pairs: a page's key, its array of elements
    std::string m_scratch;    // an element being written
    std::string m_cells;
    std::string m_bodyRows;
    std::vector<int> m_byMcid;

    std::mutex m_mutex;
    std::condition_variable m_work; // pages to take, or the end
    std::condition_variable m_room; // the pages waiting were taken
    Pages m_waiting;
    std::vector<std::string> m_spare; // contents' memory deflated
    bool m_finishing = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once everything above is there
};

} // namespace tivelmar
