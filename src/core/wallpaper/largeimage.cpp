// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/largeimage.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace {

// 2 MiB, the huge page size that madvise asks the kernel for.
constexpr size_t HugePage = size_t(2) << 20;
// Below this the ordinary allocator is as good.
constexpr qint64 Threshold = qint64(4) << 20;

struct Mapping
{
    void* base;
    size_t length;
};

void unmap(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    munmap(m->base, m->length);
    delete m;
}

} // namespace

QImage allocateLargeImage(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0)
        return QImage();
    // QImage's own row alignment: 32 bits.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    // QImage takes bytesPerLine as an int, so a longer row goes to QImage's own allocation.
    // Example: 1920 × 1080 RGB32 is 8,294,400 bytes, above the 4 MiB threshold, so it is mapped.
    if (bytes < Threshold || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(size, format);

    // The extra huge page leaves room to move the start up to a 2 MiB boundary and still fit all
    // the bytes.
    const size_t length = size_t(bytes) + HugePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, format);
    auto* aligned = reinterpret_cast<uchar*>((reinterpret_cast<uintptr_t>(base) + HugePage - 1) &
                                             ~(uintptr_t(HugePage) - 1));
    madvise(aligned, size_t(bytes), MADV_HUGEPAGE); // advice only: fine if refused
    auto* mapping = new Mapping{base, length};
    // QImage calls unmap with the mapping when its last copy goes. A null image never calls it, so
    // it is freed by hand.
    QImage image(aligned, size.width(), size.height(), bytesPerLine, format, unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}
