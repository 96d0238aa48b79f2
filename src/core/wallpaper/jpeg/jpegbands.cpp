// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/jpeg/jpegbands.h"

#include "core/wallpaper/largeimage.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// ---- libjpeg's input and errors --------------------------------------------

constexpr int InputChunk = 64 * 1024;

// libjpeg's source manager with the reader's own state after it. pub comes first, so the
// jpeg_source_mgr pointer libjpeg hands back in cinfo->src casts straight to a DeviceSource. It is
// allocated from libjpeg's permanent pool, so jpeg_destroy_decompress frees it.
struct DeviceSource
{
    jpeg_source_mgr pub;
    QIODevice* device;
    bool ended; // the data ran out: libjpeg was handed an end marker
    JOCTET buffer[InputChunk];
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    // Reads up to 64 KiB at a time. Once the device gives 0 bytes or fails, ended is set, and
    // every later call skips the read and hands libjpeg the two-byte EOI marker again.
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    const qint64 n =
        src->ended ? 0 : src->device->read(reinterpret_cast<char*>(src->buffer), InputChunk);
    if (n <= 0) {
        // As libjpeg's own sources do: warn, and end the data with EOI.
        src->ended = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = 2;
        // Returning TRUE means data is always there, so libjpeg never suspends. A source that runs
        // dry ends the image instead of stalling the decoder.
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

// Throws away whole buffers and refills until the rest of the skip fits in the buffer. If the data
// ends first, it stops with the EOI bytes still unread. A count of zero or less does nothing.
void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fillInput(cinfo);
        if (src->ended)
            return;
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    }
}

// pub comes first so that cinfo->err casts back to the whole struct in the callbacks below.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The scan's data stopped short (a marker or the end of the file came
    // first): libjpeg fills the rest of the picture with grey.
    bool dataEnded;
};

// libjpeg's error_exit must not return. The message is formatted first, because the jump throws
// away every frame, and then control goes back to the setjmp in runDecode, which returns false.
void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed; an early end of the data is noted.
void emitMessage(j_common_ptr cinfo, int level)
{
    const int code = cinfo->err->msg_code;
    // A negative level is a warning. Only these two warnings mark the data as ended; every other
    // warning and every trace message is dropped.
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<ErrorManager*>(cinfo->err)->dataEnded = true;
}

// ---- area averaging ----------------------------------------------------------

constexpr int WeightBits = 12;
// 4096. A channel sum for one output pixel is at most 4096 (rows) × 4096 (columns) × 255 =
// 4,278,190,080, which still fits in a uint32_t.
constexpr uint32_t WeightOne = 1u << WeightBits;

// For every output pixel along one direction: the source pixels it covers and
// how much of each, in fixed point summing to WeightOne.
struct Axis
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<uint16_t> weights;

    // Output pixel i covers [start + i * step, start + (i + 1) * step) in
    // source pixels; sources past `sources` repeat the last one.
    Axis(double start, double step, int outputs, int sources)
    {
        first.resize(outputs);
        count.resize(outputs);
        offset.resize(outputs);
        for (int i = 0; i < outputs; ++i) {
            const double a = start + i * step;
            const double b = a + step;
            // hi is clamped to at least lo, so every output pixel covers at least one source, even
            // where a and b lie past the last source.
            const int lo = std::clamp(int(std::floor(a)), 0, sources - 1);
            const int hi = std::clamp(int(std::ceil(b)) - 1, lo, sources - 1);
            first[i] = lo;
            count[i] = hi - lo + 1;
            offset[i] = int(weights.size());
            uint32_t sum = 0;
            int largest = 0;
            for (int j = lo; j <= hi; ++j) {
                const double lo2 = std::max<double>(a, j);
                // For the last source counted, the span runs to b even when b lies past j + 1.
                // After clamping, that last source takes the weight of every source beyond the
                // edge.
                const double hi2 = j == hi ? b : std::min<double>(b, j + 1);
                // Example: start 0, step 2.5 gives sources 0, 1 and 2 for output 0. Their shares
                // of 1, 1 and 0.5 give weights 1638, 1638 and 819, a sum of 4095. The missing 1
                // goes to source 0, the first of the equal heaviest, so it becomes 1639.
                const auto w = uint16_t(std::lround(std::max(0.0, hi2 - lo2) / step * WeightOne));
                weights.push_back(w);
                sum += w;
                if (w > weights[offset[i] + largest])
                    largest = j - lo;
            }
            // The rounding error goes to the heaviest source.
            weights[offset[i] + largest] = uint16_t(weights[offset[i] + largest] + WeightOne - sum);
        }
    }
};

// Takes decoded rows top to bottom and writes each output row as soon as the
// last source row it covers has arrived.
class Resampler
{
public:
    // m_line holds one source row already shrunk to the output width (B, G and R per pixel). The
    // two m_sum buffers, chosen by y & 1, collect the pending output row and the one after it.
    Resampler(QImage& out, Axis columns, Axis rows)
        : m_out(out), m_columns(std::move(columns)), m_rows(std::move(rows)),
          m_line(size_t(out.width()) * 3), m_sum{std::vector<uint32_t>(m_line.size()),
                                                 std::vector<uint32_t>(m_line.size())}
    {
    }

    // These are the source rows the decode must cover. The caller skips the rows before the first
    // and stops after the last.
    int firstSourceRow() const { return m_rows.first.empty() ? 0 : m_rows.first.front(); }
    int lastSourceRow() const
    {
        return m_rows.first.empty() ? -1 : m_rows.first.back() + m_rows.count.back() - 1;
    }

    // One source row of BGRX pixels.
    void add(int row, const uchar* pixels)
    {
        const int outputs = m_out.height();
        // Rows above the pending output row's first source add nothing, and so do rows after every
        // output row has been written.
        if (m_next >= outputs || row < m_rows.first[m_next])
            return;
        shrinkLine(pixels);
        // A source row can straddle the line between two output rows, so it is weighted into the
        // pending row and the next one, each with its own share.
        for (int y = m_next; y < std::min(m_next + 2, outputs); ++y) {
            const int k = row - m_rows.first[y];
            if (k < 0 || k >= m_rows.count[y])
                continue;
            const uint32_t w = m_rows.weights[m_rows.offset[y] + k];
            m_weight[y & 1] += w;
            uint32_t* sum = m_sum[y & 1].data();
            const uint32_t* line = m_line.data();
            for (size_t i = 0, n = m_line.size(); i < n; ++i)
                sum[i] += w * line[i];
        }
        // Writes every output row whose last source is this row. With several output rows per
        // source row, one call writes more than one.
        while (m_next < outputs && m_rows.first[m_next] + m_rows.count[m_next] - 1 <= row)
            writeRow(m_next++);
    }

    // The data ended: a row that got some of its sources shows them, the
    // rows after it are black.
    void finish()
    {
        // A partly filled row has weights summing to less than WeightOne, so its sums are scaled
        // up to full weight. Example: with w = 2048 (half its sources), every sum is doubled.
        if (m_next < m_out.height() && m_weight[m_next & 1] > 0) {
            std::vector<uint32_t>& sum = m_sum[m_next & 1];
            const uint64_t w = m_weight[m_next & 1];
            for (uint32_t& v : sum)
                v = uint32_t(uint64_t(v) * WeightOne / w);
            writeRow(m_next++);
        }
        // Rows that no source reached are filled black, since the image was allocated without
        // being cleared.
        for (; m_next < m_out.height(); ++m_next)
            std::fill_n(reinterpret_cast<QRgb*>(m_out.scanLine(m_next)), m_out.width(),
                        qRgb(0, 0, 0));
    }

private:
    void shrinkLine(const uchar* pixels)
    {
        const int outputs = m_out.width();
        uint32_t* line = m_line.data();
        const uint16_t* weights = m_columns.weights.data();
        for (int x = 0; x < outputs; ++x) {
            // Each source pixel is 4 bytes in B, G, R, X order. The sums come out scaled by
            // WeightOne.
            const uchar* p = pixels + size_t(m_columns.first[x]) * 4;
            const uint16_t* w = weights + m_columns.offset[x];
            uint32_t b = 0, g = 0, r = 0;
            for (int k = 0, n = m_columns.count[x]; k < n; ++k, p += 4) {
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
            }
            line[3 * x] = b;
            line[3 * x + 1] = g;
            line[3 * x + 2] = r;
        }
    }

    void writeRow(int y)
    {
        std::vector<uint32_t>& sum = m_sum[y & 1];
        auto* out = reinterpret_cast<QRgb*>(m_out.scanLine(y));
        // half = 2^23 rounds to nearest before the shift by 24 divides by WeightOne twice (column
        // and row weights).
        constexpr uint32_t half = 1u << (2 * WeightBits - 1);
        for (int x = 0, n = m_out.width(); x < n; ++x) {
            // line is stored as B, G, R, so index 2 is red, the first argument of qRgb.
            out[x] = qRgb(int((sum[3 * x + 2] + half) >> (2 * WeightBits)),
                          int((sum[3 * x + 1] + half) >> (2 * WeightBits)),
                          int((sum[3 * x] + half) >> (2 * WeightBits)));
        }
        // The buffer is cleared for reuse by row y + 2.
        std::fill(sum.begin(), sum.end(), 0u);
        m_weight[y & 1] = 0;
    }

    QImage& m_out;
    Axis m_columns;
    Axis m_rows;
    std::vector<uint32_t> m_line;
    std::vector<uint32_t> m_sum[2];
    uint32_t m_weight[2] = {0, 0}; // of the source rows summed so far
    int m_next = 0;
};

// ---- bands between the two threads ------------------------------------------

constexpr int BandRows = 32;
// Four bands of 32 rows bound the decoded rows held at once to 128.
constexpr int BandCount = 4;

struct Band
{
    std::unique_ptr<uchar[]> pixels;
    int firstRow = 0;
    int rows = 0;
};

class BandQueue
{
public:
    // rowBytes is 4 bytes per BGRX pixel of the reduced image width. Every band starts out free.
    BandQueue(size_t rowBytes) : m_rowBytes(rowBytes)
    {
        for (Band& b : m_bands) {
            b.pixels.reset(new uchar[rowBytes * BandRows]);
            m_free.push_back(&b);
        }
    }
    size_t rowBytes() const { return m_rowBytes; }

    // Blocks while the worker holds all four bands, so the decoder can never get more than four
    // bands ahead.
    Band* takeFree()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        Band* b = m_free.front();
        m_free.pop_front();
        return b;
    }
    void giveFull(Band* b)
    {
        {
            std::lock_guard lock(m_mutex);
            m_full.push_back(b);
        }
        // A single condition variable serves both waits, so every change wakes all waiters.
        m_changed.notify_all();
    }
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }
    // Null once the queue is closed and empty.
    Band* takeFull()
    {
        std::unique_lock lock(m_mutex);
        // After close, takeFull still returns the full bands that are left. It returns null only
        // once they are gone, so the worker drains everything before it ends.
        m_changed.wait(lock, [this] { return !m_full.empty() || m_closed; });
        if (m_full.empty())
            return nullptr;
        Band* b = m_full.front();
        m_full.pop_front();
        return b;
    }
    void giveFree(Band* b)
    {
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(b);
        }
        m_changed.notify_all();
    }

private:
    size_t m_rowBytes;
    Band m_bands[BandCount];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Band*> m_free;
    std::deque<Band*> m_full;
    bool m_closed = false;
};

// ---- the decode ---------------------------------------------------------------

struct Decode
{
    // The decode lives on the heap and its address never changes. The worker thread holds a
    // reference to it until the join in decodeJpegBands.
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    DeviceSource* src = nullptr;
    JpegBandsRequest request;
    JpegBands result;
    std::unique_ptr<Resampler> resampler;
    std::unique_ptr<BandQueue> queue;
    std::thread worker;
    // The caller uses this count to tell a decode that produced nothing from one that ended
    // partway.
    int delivered = 0; // rows handed to the resampler
};

void startResampling(Decode& d)
{
    const jpeg_decompress_struct& c = d.cinfo;
    const JpegBandsRequest& r = d.request;
    // Source coordinates are in the reduced image's pixels. Example: a part at x 100 and 4000
    // wide, an output 1000 wide and divisor 2 give start 50 and stepX 2.
    const double scale = 1.0 / r.divisor;
    const double stepX = double(r.part.width()) / r.output.width() * scale;
    const double stepY = double(r.part.height()) / r.output.height() * scale;
    d.resampler = std::make_unique<Resampler>(
        d.result.image, Axis(r.part.x() * scale, stepX, r.output.width(), int(c.output_width)),
        Axis(r.part.y() * scale, stepY, r.output.height(), int(c.output_height)));
    // rowBytes uses output_width after libjpeg's reduction, so it matches the scanlines
    // jpeg_read_scanlines writes.
    d.queue = std::make_unique<BandQueue>(size_t(c.output_width) * 4);
    d.worker = std::thread([&d] {
        BandQueue& q = *d.queue;
        // The worker averages each band, gives it back for reuse, and after close writes the
        // unfinished rows in finish().
        while (Band* b = q.takeFull()) {
            for (int i = 0; i < b->rows; ++i)
                d.resampler->add(b->firstRow + i, b->pixels.get() + q.rowBytes() * i);
            q.giveFree(b);
        }
        d.resampler->finish();
    });
}

// Everything that may end in libjpeg's longjmp, with no C++ object of its own
// alive across a libjpeg call. False on an error (in d.err.message).
bool runDecode(Decode& d)
{
    // setjmp returns nonzero only when errorExit jumps back during a libjpeg call below.
    if (setjmp(d.err.jump))
        return false;
    jpeg_read_header(&d.cinfo, TRUE);
    // Only these colour layouts are turned down. result.unsupported makes the caller drop the
    // image so another decoder can take the file.
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK ||
        d.cinfo.num_components == 2 || d.cinfo.num_components > 4) {
        d.result.unsupported = true;
        return true;
    }
    // BGRX gives 4 bytes per pixel in the order shrinkLine reads. scale_denom makes output_width
    // and output_height the reduced size used for every row index below.
    d.cinfo.out_color_space = JCS_EXT_BGRX;
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = unsigned(d.request.divisor);
    jpeg_start_decompress(&d.cinfo);

    startResampling(d);
    const int firstRow = d.resampler->firstSourceRow();
    // lastSourceRow can lie past the reduced image's last row, so it is clamped to the rows
    // libjpeg will give.
    const int lastRow = std::min<int>(d.resampler->lastSourceRow(), int(d.cinfo.output_height) - 1);
    if (firstRow > 0)
        jpeg_skip_scanlines(&d.cinfo, JDIMENSION(firstRow));
    // A progressive file's scans were all read before the first row: an early
    // end there only makes the picture coarser.
    const bool sequential = !jpeg_has_multiple_scans(&d.cinfo);
    while (int(d.cinfo.output_scanline) <= lastRow) {
        if (sequential && d.err.dataEnded)
            break;
        // May wait here until the worker returns a band.
        Band* band = d.queue->takeFree();
        band->firstRow = int(d.cinfo.output_scanline);
        const int want = std::min(BandRows, lastRow + 1 - band->firstRow);
        JSAMPROW rows[BandRows];
        for (int i = 0; i < want; ++i)
            rows[i] = band->pixels.get() + d.queue->rowBytes() * i;
        int got = 0;
        // jpeg_read_scanlines may give fewer rows than asked for, so it is called again. For a
        // sequential file it stops once the data has ended, because libjpeg would fill the rest
        // with grey.
        while (got < want && !(sequential && d.err.dataEnded))
            got += int(jpeg_read_scanlines(&d.cinfo, rows + got, JDIMENSION(want - got)));
        // A band may carry fewer rows than asked for, even none. The worker uses only the rows
        // counted here.
        band->rows = got;
        d.delivered += got;
        d.queue->giveFull(band);
    }
    d.result.truncated = d.err.dataEnded;
    return true;
}

} // namespace

JpegBands decodeJpegBands(QIODevice& device, const JpegBandsRequest& request)
{
    auto d = std::make_unique<Decode>();
    d->request = request;
    // Rejects an empty part or output, an output larger than the part, and any divisor libjpeg's
    // 1/2, 1/4 and 1/8 scaling cannot give.
    if (request.part.isEmpty() || request.output.isEmpty() ||
        request.output.width() > request.part.width() ||
        request.output.height() > request.part.height() ||
        (request.divisor != 1 && request.divisor != 2 && request.divisor != 4 &&
         request.divisor != 8)) {
        d->result.error = QStringLiteral("no size to decode the picture to");
        return std::move(d->result);
    }
    // The image is not cleared. Every row is written later by the resampler, either with picture
    // data or with black in finish.
    d->result.image = allocateLargeImage(request.output, QImage::Format_RGB32);
    if (d->result.image.isNull()) {
        d->result.error = QStringLiteral("no memory for a %1 x %2 picture")
                              .arg(request.output.width())
                              .arg(request.output.height());
        return std::move(d->result);
    }

    // The error manager is set before jpeg_create_decompress, so even a failure there reaches
    // errorExit.
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = errorExit;
    d->err.pub.emit_message = emitMessage;
    d->err.message[0] = 0;
    d->err.dataEnded = false;
    jpeg_create_decompress(&d->cinfo);
    d->src = static_cast<DeviceSource*>((*d->cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_PERMANENT, sizeof(DeviceSource)));
    d->src->pub.init_source = initSource;
    d->src->pub.fill_input_buffer = fillInput;
    d->src->pub.skip_input_data = skipInput;
    d->src->pub.resync_to_restart = jpeg_resync_to_restart;
    d->src->pub.term_source = termSource;
    // An empty buffer makes libjpeg call fillInput for its first bytes.
    d->src->pub.bytes_in_buffer = 0;
    d->src->pub.next_input_byte = nullptr;
    d->src->device = &device;
    d->src->ended = false;
    d->cinfo.src = &d->src->pub;

    const bool decoded = runDecode(*d);
    // Runs after failures too. Closing lets the worker drain and finish, and the join must come
    // before d, which the worker uses, is destroyed.
    if (d->queue)
        d->queue->close();
    if (d->worker.joinable())
        d->worker.join();
    jpeg_destroy_decompress(&d->cinfo);

    JpegBands out = std::move(d->result);
    if (out.unsupported) {
        out.image = QImage();
    } else if (!decoded && d->delivered == 0) {
        out.error = QString::fromLocal8Bit(d->err.message);
    } else if (d->delivered == 0) {
        out.error = QStringLiteral("the picture data ends before its first rows");
    }
    // An error after some rows (damaged data further down) shows those rows,
    // as an early end does.
    if (!decoded && out.ok())
        out.truncated = true;
    if (!out.ok())
        out.image = QImage();
    return out;
}
