#include "ply/detail/PlyParallelBody.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ply/detail/PlyBody.h"

namespace velmaris {
namespace ply {
namespace detail {

namespace {

// The set bits of a 16-bit mask, without the library call that a build for
// the baseline instruction set makes of __builtin_popcount.
inline std::size_t bitCount(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// The words in [first, last), a word being a run of non-blanks; afterSpace
// tells whether the byte before first is a blank. Sixteen bytes at a time.
std::size_t countWords(const char* first, const char* last, bool afterSpace)
{
    std::size_t words = 0;
    const char* p = first;
#if defined(__SSE2__)
    unsigned carry = afterSpace ? 1u : 0u; // whether the byte before p is a blank
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i four = _mm_set1_epi8(4);
    for (; last - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i controls = _mm_sub_epi8(bytes, nine); // '\t' to '\r' become 0 to 4
        const __m128i spaces =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(_mm_min_epu8(controls, four), controls));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(spaces));
        const unsigned starts = ~mask & ((mask << 1) | carry) & 0xFFFFu;
        words += bitCount(starts);
        carry = mask >> 15;
    }
    afterSpace = carry != 0;
#endif
    for (; p != last; ++p) {
        const bool space = isSpace(*p);
        words += afterSpace && !space;
        afterSpace = space;
    }
    return words;
}

// A run of the body's words that holds the values of one element: one word
// per value, a vertex record being a word per property and a face "3" and
// three indices.
struct Segment {
    bool vertices;
    std::uint64_t first;      // word of the body where it starts
    std::uint64_t words;
    std::size_t recordBase;   // vertex or face records of earlier elements
    std::size_t wordsPerRecord;
};

// A piece of the body from one cut to the next, and what its words gave.
struct Chunk {
    std::uint64_t count = 0;     // words between its cuts
    std::uint64_t first = 0;     // word of the body at its start
    std::uint64_t words = 0;     // of those, the elements' words
    const char* begin = nullptr;
    const char* faces = nullptr; // where its first face word starts; null without one
    std::size_t faceSegment = 0; // the segment of that word
    FaceScan scan;
};

// The number of lines from p on that skipping lines can pass, each a run
// up to and including a line feed or up to the end, counting no further
// than `wanted`. Sixteen bytes at a time.
std::uint64_t linesUpTo(const char* p, const char* end, std::uint64_t wanted)
{
    if (p == end)
        return 0;
    const bool unterminated = end[-1] != '\n';
    std::uint64_t lines = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Blocks of 255 × 16 bytes: a byte counter per lane takes at most 255.
    while (end - p >= 255 * 16 && lines < wanted) {
        __m128i counts = zero;
        for (int k = 0; k < 255; ++k, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += static_cast<std::uint64_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
    }
    for (; end - p >= 16 && lines < wanted; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        lines += bitCount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))));
    }
#endif
    for (; p != end && lines < wanted; ++p)
        lines += *p == '\n';
    return lines + (lines < wanted && unterminated ? 1 : 0);
}

// Threads that wait for one another between the steps of the parallel
// body, blocked on a condition rather than spinning, so that a loaded host
// runs the thread that is still at work.
class StepBarrier {
public:
    // Lets the threads that wait in waitForStart go on, `threads` of them
    // taking part from then on.
    void start(unsigned threads)
    {
        std::lock_guard<std::mutex> lock(mutex);
        participants = threads;
        started = true;
        condition.notify_all();
    }
    void waitForStart()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return started; });
    }
    // Returns once every participant arrived; the last to arrive runs
    // `step` first, alone.
    template <typename Step>
    void arrive(Step step)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const unsigned round = rounds;
        if (++arrived == participants) {
            step();
            arrived = 0;
            ++rounds;
            condition.notify_all();
            return;
        }
        condition.wait(lock, [this, round] { return rounds != round; });
    }
    void arrive()
    {
        arrive([] {});
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    unsigned participants = 1;
    unsigned arrived = 0;
    unsigned rounds = 0;
    bool started = false;
};

// The body cut into pieces at blanks, each piece's words counted, then read
// by whichever thread is free. No piece is cut once the counted words cover
// every value (so data after the last element is barely read). The lists
// are allocated once the count has shown a word for every value; every
// thread then faults in pieces of their pages before one thread sizes
// them, so that the page faults of the output are spread over the threads.
class ParallelBody {
public:
    ParallelBody(Cursor& in, PlyData& out, const PlyParserTypes::Options& options)
        : in(in), out(out), options(options), layout(out)
    {
    }

    // false when the body does not have the simple form (one word per value,
    // triangles only, skipped elements only after the others) or one value
    // in it is not read as the thread reading it all would read it; nothing
    // is then decided.
    bool read(PlyParserTypes::Status& status)
    {
        if (!planSegments())
            return false;
        const std::size_t bodySize = static_cast<std::size_t>(in.end - in.p);
        // Threads beyond one per bytesPerThread cost more to start and to
        // keep fed than they save.
        std::size_t threads = options.threads;
        if (options.bytesPerThread)
            threads = std::min<std::size_t>(threads, std::max<std::size_t>(2, bodySize / options.bytesPerThread));
        chunkSize = options.chunkSize
                        ? options.chunkSize
                        : std::min<std::size_t>(std::max<std::size_t>(bodySize / (8 * threads), 32 << 10), 4 << 20);
        const std::size_t count = bodySize / chunkSize + 1;
        if (count > 65536)
            return false;
        chunks.resize(count);
        counted.reset(new std::atomic<bool>[count]);
        for (std::size_t c = 0; c < count; ++c)
            counted[c] = false;

        std::vector<std::thread> workers;
        const std::size_t wanted = std::min<std::size_t>(threads, count) - 1;
        // Reserved first: a vector growing while threads run could throw and
        // leave them joinable, which ends the process.
        workers.reserve(wanted);
        try {
            for (std::size_t t = 0; t < wanted; ++t)
                workers.emplace_back([this, t] { work(static_cast<unsigned>(t + 1)); });
        } catch (...) {
            // Fewer threads (none could be started, or its state not
            // allocated): the pieces are shared out among those that run,
            // which wait for the start below.
        }
        participants = static_cast<unsigned>(workers.size()) + 1;
        barrier.start(participants);
        work(0);
        for (std::thread& worker : workers)
            worker.join();
        if (abort || !enough)
            return false;

        FaceScan scan;
        for (std::size_t c = 0; c < ready; ++c)
            scan.merge(chunks[c].scan);
        if (layout.filled[POSITIONS]) {
            scan.positions = out.positions.data();
            scan.vertices = out.vertexCount;
        }
        keepBounds(scan, out);
        out.parallelChunks = ready;
        status = skipTrailingLines();
        if (status == PlyParserTypes::OK)
            status = checkIndices(scan, out);
        return true;
    }

private:
    bool planSegments()
    {
        std::uint64_t words = 0;
        std::size_t vertices = 0, faces = 0;
        const std::size_t properties = layout.targets.size();
        for (const PlyElement& element : out.elements) {
            if (element.second < 1)
                continue;
            const std::size_t count = static_cast<std::size_t>(element.second);
            if (element.first == PLY_ELEMENT_VERTEX) {
                if (properties == 0)
                    continue;
                if (trailingLines)
                    return false;
                segments.push_back(Segment{true, words, count * properties, vertices, properties});
                vertices += count;
            } else if (element.first == PLY_ELEMENT_FACE) {
                if (trailingLines)
                    return false;
                segments.push_back(Segment{false, words, count * 4, faces, 4});
                faces += count;
            } else {
                // Lines, not words: taken after the last word of the others.
                trailingLines += count;
                continue;
            }
            words += segments.back().words;
        }
        totalWords = words;
        vertexTotal = vertices;
        faceTotal = faces;
        // A component named twice keeps the later value of its record; the
        // two values may fall to two threads.
        for (std::size_t a = 0; a < properties; ++a)
            for (std::size_t b = a + 1; b < properties; ++b)
                if (layout.targets[a].group != DROPPED && layout.targets[a].group == layout.targets[b].group
                    && layout.targets[a].component == layout.targets[b].component)
                    return false;
        return words > 0;
    }

    // The data lines of the skipped elements after the last word read, as
    // one thread skips them: the rest of that word's line first.
    PlyParserTypes::Status skipTrailingLines() const
    {
        if (trailingLines == 0)
            return PlyParserTypes::OK;
        Cursor cursor(lastWordEnd, in.end);
        cursor.skipRestOfLine();
        return linesUpTo(cursor.p, in.end, trailingLines) < trailingLines ? PlyParserTypes::BODY_TOO_SHORT
                                                                          : PlyParserTypes::OK;
    }

    // The lists' room at their final size, once the count has shown a word
    // for every value: a body that holds less costs no more than its pieces.
    void reserveLists()
    {
        try {
            for (Group group = POSITIONS; group < GROUPS; ++group) {
                if (!layout.filled[group])
                    continue;
                groupList(out, group)->reserve(vertexTotal * strideOf(group));
            }
            out.faces.indices.reserve(faceTotal * 3);
        } catch (const std::bad_alloc&) {
            abort = true;
            return;
        }
        for (Group group = POSITIONS; group < GROUPS; ++group)
            if (layout.filled[group])
                adviseHugePages(groupList(out, group)->data(), groupList(out, group)->capacity() * sizeof(float));
        adviseHugePages(out.faces.indices.data(), out.faces.indices.capacity() * sizeof(unsigned int));
    }

    // Asks for the whole 2 MB pages inside a list's room to be huge pages
    // where the system gives them on request: a fault per 2 MB in place of
    // 512, which takes about a tenth off loading a file of a few hundred MB.
    static void adviseHugePages(void* data, std::size_t bytes)
    {
        const std::uintptr_t huge = 2u << 20;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }

    // Faults in the pages of the lists' room, piece by piece, each thread
    // taking the next piece, so that one thread does not fault them all
    // while sizing the lists and a thread the host holds up delays none.
    // The room past a list's size is storage the list owns: the byte
    // written to each of its pages is overwritten when the list is sized.
    // (Written from user space: on hosts that back memory lazily, page
    // faults spread over threads far better than madvise's populating.)
    void faultInPages()
    {
        struct Range {
            unsigned char* bytes;
            std::size_t size;
        };
        std::vector<Range> ranges;
        for (Group group = POSITIONS; group < GROUPS; ++group) {
            std::vector<float>& list = *groupList(out, group);
            if (layout.filled[group])
                ranges.push_back(Range{reinterpret_cast<unsigned char*>(list.data()), list.capacity() * sizeof(float)});
        }
        ranges.push_back(Range{reinterpret_cast<unsigned char*>(out.faces.indices.data()),
                               out.faces.indices.capacity() * sizeof(unsigned int)});
        std::size_t total = 0;
        for (const Range& range : ranges)
            total += range.size;
        const std::size_t piece = 2 << 20; // bytes
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        for (std::size_t first; (first = nextFault.fetch_add(1) * piece) < total;) {
            const std::size_t last = std::min(total, first + piece);
            std::size_t at = 0;
            for (const Range& range : ranges) {
                const std::size_t from = std::max(first, at), to = std::min(last, at + range.size);
                for (std::size_t k = from; k < to; k += page)
                    *static_cast<volatile unsigned char*>(range.bytes + (k - at)) = 0;
                at += range.size;
            }
        }
    }

    // Within the room reserved: nothing is allocated here.
    void sizeVertexLists()
    {
        growVertexLists(layout, out, vertexTotal);
        out.vertexCount = vertexTotal;
    }
    void sizeFaceList()
    {
        out.faces.indices.resize(faceTotal * 3);
        out.faces.count = faceTotal;
    }

    // The first blank at or after the nominal start of piece c (the body's
    // start for the first); null when a word runs on longer than any number.
    const char* cut(std::size_t c) const
    {
        if (c == 0)
            return in.p;
        if (static_cast<std::size_t>(in.end - in.p) <= c * chunkSize)
            return in.end;
        const char* p = in.p + c * chunkSize;
        const char* limit = static_cast<std::size_t>(in.end - p) > 4096 ? p + 4096 : in.end;
        while (p != limit && !isSpace(*p))
            ++p;
        return p == limit && p != in.end ? nullptr : p;
    }

    // Counts the words of piece c.
    void count(std::size_t c)
    {
        const char* begin = cut(c);
        const char* end = c + 1 < chunks.size() ? cut(c + 1) : in.end;
        if (!begin || !end) {
            abort = true;
            return;
        }
        chunks[c].begin = begin;
        chunks[c].count = countWords(begin, end, true);
        counted[c].store(true, std::memory_order_release);
        advanceFrontier();
    }

    // Gives every counted piece whose earlier pieces are all counted its
    // first word, and marks when they hold every value's word.
    void advanceFrontier()
    {
        std::lock_guard<std::mutex> lock(frontierMutex);
        if (enough)
            return;
        std::size_t next = ready.load(std::memory_order_relaxed);
        bool complete = false;
        while (!complete && next < chunks.size() && counted[next].load(std::memory_order_acquire)) {
            Chunk& chunk = chunks[next];
            chunk.first = wordsBefore;
            chunk.words = std::min(chunk.count, totalWords - wordsBefore);
            wordsBefore += chunk.words;
            ++next;
            complete = wordsBefore == totalWords;
        }
        ready.store(next, std::memory_order_release);
        if (complete)
            enough = true;
        else if (next == chunks.size())
            abort = true; // fewer words than values: one thread tells why
    }

    // The steps of one thread; the calling thread is number 0.
    void work(unsigned number)
    {
        barrier.waitForStart();
        while (!abort && !enough) {
            const std::size_t k = nextCount.fetch_add(1);
            if (k >= chunks.size())
                break;
            count(k);
        }
        barrier.arrive([this] {
            if (!abort && enough)
                reserveLists();
        });
        if (!abort)
            faultInPages();
        barrier.arrive([this] {
            if (!abort)
                sizeVertexLists();
        });
        // The first thread sizes the face list while the others read the
        // vertices, which do not touch it.
        if (number == 0 && !abort)
            sizeFaceList();
        // Vertices first, then faces, which widen the box by the positions.
        readPass(nextRead, true);
        barrier.arrive();
        readPass(nextFaces, false);
    }

    void readPass(std::atomic<std::size_t>& next, bool vertexPass)
    {
        const std::size_t pieces = ready.load(std::memory_order_acquire);
        for (;;) {
            const std::size_t c = next.fetch_add(1);
            if (abort || c >= pieces)
                return;
            if ((vertexPass || chunks[c].faces) && !walk(chunks[c], vertexPass))
                abort = true;
        }
    }

    // Reads the words of the piece that belong to vertex segments (first
    // pass) or face segments (second pass); false when the body is not of
    // the simple form there.
    bool walk(Chunk& chunk, bool vertexPass)
    {
        if (chunk.words == 0)
            return true;
        Cursor cursor(vertexPass ? chunk.begin : chunk.faces, in.end);
        const std::uint64_t last = chunk.first + chunk.words;
        std::size_t s = vertexPass ? 0 : chunk.faceSegment;
        while (segments[s].first + segments[s].words <= chunk.first)
            ++s;
        for (; s < segments.size() && segments[s].first < last; ++s) {
            const Segment& segment = segments[s];
            const std::uint64_t from = std::max(segment.first, chunk.first);
            const std::uint64_t to = std::min(segment.first + segment.words, last);
            if (segment.vertices != vertexPass) {
                if (vertexPass && !chunk.faces) {
                    chunk.faces = cursor.p;
                    chunk.faceSegment = s;
                }
                bool more = false; // words of this pass later in the piece
                for (std::size_t t = s + 1; t < segments.size() && segments[t].first < last; ++t)
                    more = more || segments[t].vertices == vertexPass;
                if (!more)
                    return true;
                skipWords(cursor, to - from);
                continue;
            }
            const bool good = segment.vertices ? readVertexWords(cursor, segment, from - segment.first, to - from)
                                               : readFaceWords(cursor, segment, from - segment.first, to - from,
                                                               chunk.scan);
            if (!good)
                return false;
            if (to == totalWords)
                lastWordEnd = cursor.p; // by the one thread that reads the last word
        }
        return true;
    }

    static void skipWords(Cursor& cursor, std::uint64_t words)
    {
        for (; words > 0; --words) {
            cursor.skipSpace();
            while (cursor.p != cursor.end && !isSpace(*cursor.p))
                ++cursor.p;
        }
    }

    // The value just read took its whole word.
    static bool wordEnds(const Cursor& cursor) { return cursor.p == cursor.end || isSpace(*cursor.p); }

    bool readVertexWords(Cursor& cursor, const Segment& segment, std::uint64_t offset, std::uint64_t words)
    {
        float dropped = 0.0f;
        const std::size_t properties = segment.wordsPerRecord;
        VertexCursor target(layout, out, segment.recordBase + offset / properties, &dropped);
        std::size_t field = offset % properties;
        for (; words > 0; --words) {
            const Target& t = layout.targets[field];
            if (cursor.readFloat(target.at[t.group][t.component]) != READ_OK || !wordEnds(cursor))
                return false;
            if (++field == properties) {
                field = 0;
                target.next();
            }
        }
        return true;
    }

    bool readFaceWords(Cursor& cursor, const Segment& segment, std::uint64_t offset, std::uint64_t words,
                       FaceScan& scan)
    {
        if (layout.filled[POSITIONS]) {
            scan.positions = out.positions.data();
            scan.vertices = out.vertexCount;
        }
        unsigned int* index = out.faces.indices.data() + 3 * (segment.recordBase + offset / 4);
        std::size_t field = offset % 4;
        index += field ? field - 1 : 0;
        for (; words > 0; --words) {
            std::int32_t value = 0;
            if (cursor.readInt(value) != READ_OK || !wordEnds(cursor))
                return false;
            if (field == 0) {
                if (value != 3)
                    return false;
            } else {
                if (value < 0)
                    return false;
                *index++ = static_cast<unsigned int>(value);
                scan.add(value);
            }
            field = (field + 1) & 3;
        }
        return true;
    }

    Cursor& in;
    PlyData& out;
    const PlyParserTypes::Options& options;
    const VertexLayout layout;
    std::vector<Segment> segments;
    std::uint64_t totalWords = 0;
    std::size_t vertexTotal = 0;
    std::size_t faceTotal = 0;
    std::size_t chunkSize = 0;

    // A piece's begin and count are written by the thread that counts it
    // before counted[c]; first and words under frontierMutex before `ready`
    // passes it; the rest by the one thread that reads it in each pass. The
    // barrier orders the steps: every count before the lists are sized,
    // every vertex, and the face list's sizing, before the first face.
    std::vector<Chunk> chunks;
    std::unique_ptr<std::atomic<bool>[]> counted;
    std::mutex frontierMutex;
    std::uint64_t wordsBefore = 0; // words of the pieces before `ready`, under frontierMutex
    std::atomic<std::size_t> ready{0};     // pieces whose first word is known
    std::atomic<bool> enough{false};       // those pieces hold every value's word
    std::atomic<bool> abort{false};
    std::atomic<std::size_t> nextCount{0};
    std::atomic<std::size_t> nextRead{0};
    std::atomic<std::size_t> nextFaces{0};
    std::atomic<std::size_t> nextFault{0};
    StepBarrier barrier;
    std::uint64_t trailingLines = 0;     // data lines of the skipped elements after the others
    const char* lastWordEnd = nullptr;   // past the last word read, once read
    unsigned participants = 1;
};

} // namespace

bool readBodyInParallel(Cursor& in, PlyData& out, const PlyParserTypes::Options& options, PlyParserTypes::Status& status)
{
    return ParallelBody(in, out, options).read(status);
}

} // namespace detail
} // namespace ply
} // namespace velmaris
