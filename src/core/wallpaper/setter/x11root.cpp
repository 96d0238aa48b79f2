// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/x11root.h"

#include <QPainter>
#include <QtAlgorithms>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace {

// Upload in pieces well below any server's request limit.
constexpr quint32 kMaxStripBytes = 4u << 20;

template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> XcbReply<T> owned(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

QString xErrorName(int code)
{
    // The core protocol's errors, by code.
    static const char* const names[] = {
        nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    const QString number = QString::number(code);
    if (code > 0 && code < int(std::size(names)))
        return QStringLiteral("%1 (%2)").arg(QLatin1String(names[code]), number);
    return number;
}

// True when the server accepted the request; the X error otherwise (the first
// one only: the rest follow from it).
bool accepted(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what, QString* error)
{
    auto refusal = owned(xcb_request_check(c, cookie));
    if (refusal && error && error->isEmpty())
        *error = QStringLiteral("%1 failed with X error %2")
                     .arg(QLatin1String(what), xErrorName(refusal->error_code));
    return !refusal;
}

xcb_screen_t* screenNumber(xcb_connection_t* c, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    auto reply = owned(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_pixmap_t pixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_PIXMAP_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// How the server wants the root depth's pixels in a ZPixmap image.
struct PixelLayout
{
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    bool bigEndian = false;
    quint32 masks[3] = {}; // red, green, blue

    int rowBytes(int width) const
    {
        const qint64 bits = qint64(width) * bitsPerPixel;
        return int((bits + scanlinePad - 1) / scanlinePad * scanlinePad / 8);
    }
};

std::optional<PixelLayout> pixelLayout(xcb_connection_t* c, const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    PixelLayout layout;
    layout.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            layout.scanlinePad = it.data->scanline_pad;
        }
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != screen->root_visual)
                continue;
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                return std::nullopt; // a colour map display: long gone, not worth a palette
            layout.masks[0] = v.data->red_mask;
            layout.masks[1] = v.data->green_mask;
            layout.masks[2] = v.data->blue_mask;
        }
    }
    const int bpp = layout.bitsPerPixel;
    if ((bpp != 16 && bpp != 24 && bpp != 32) || layout.scanlinePad < 8 || !layout.masks[0])
        return std::nullopt;
    return layout;
}

// One row of the root picture in the server's pixel layout.
void packRow(const QRgb* pixels, int width, const PixelLayout& layout, uchar* out)
{
    if (layout.bitsPerPixel == 32 && layout.masks[0] == 0xff0000 && layout.masks[1] == 0xff00 &&
        layout.masks[2] == 0xff && layout.bigEndian == (Q_BYTE_ORDER == Q_BIG_ENDIAN)) {
        memcpy(out, pixels, size_t(width) * 4); // the usual case: already in place
        return;
    }
    int shift[3], bits[3];
    for (int i = 0; i < 3; ++i) {
        const quint32 mask = layout.masks[i];
        shift[i] = mask ? qCountTrailingZeroBits(mask) : 0;
        bits[i] = qPopulationCount(mask);
    }
    const int bytes = layout.bitsPerPixel / 8;
    for (int x = 0; x < width; ++x) {
        const int component[3] = {qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x])};
        quint32 value = 0;
        for (int i = 0; i < 3; ++i) {
            // Scale 8 bits to the mask's width (up for deep colour, down for 16-bit).
            const quint32 scaled = bits[i] >= 8 ? (quint32(component[i]) << (bits[i] - 8)) |
                                                      (quint32(component[i]) >> (16 - bits[i]))
                                                : quint32(component[i]) >> (8 - bits[i]);
            value |= (scaled << shift[i]) & layout.masks[i];
        }
        uchar* p = out + x * bytes;
        for (int b = 0; b < bytes; ++b) {
            const int byteShift = layout.bigEndian ? (bytes - 1 - b) * 8 : b * 8;
            p[b] = uchar(value >> byteShift);
        }
    }
}

struct Connection
{
    xcb_connection_t* c = nullptr;
    int screen = 0;
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

} // namespace

X11RootSetter::X11RootSetter(WallpaperSetterOptions options) : WallpaperSetter(std::move(options))
{
}

X11RootSetter::~X11RootSetter() = default;

QImage X11RootSetter::composeRoot(const QImage& picture, QSize rootSize, const QList<QRect>& areas,
                                  WallpaperStyle style)
{
    QImage root(rootSize, QImage::Format_RGB32);
    if (root.isNull())
        return root;
    root.fill(Qt::black);
    QPainter painter(&root);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<QRect> targets = areas.isEmpty() ? QList<QRect>{root.rect()} : areas;
    for (const QRect& area : targets) {
        painter.save();
        painter.setClipRect(area);
        switch (style) {
        case WallpaperStyle::Centre:
            painter.drawImage(area.x() + (area.width() - picture.width()) / 2,
                              area.y() + (area.height() - picture.height()) / 2, picture);
            break;
        case WallpaperStyle::Tile:
            // An image brush, not a pixmap: this runs off the GUI thread.
            painter.setBrushOrigin(area.topLeft());
            painter.fillRect(area, QBrush(picture));
            break;
        case WallpaperStyle::Stretch:
            painter.drawImage(area, picture);
            break;
        }
        painter.restore();
    }
    return root;
}

bool X11RootSetter::apply(const Request& request, QString* error)
{
    const QByteArray displayName = options().display.toLocal8Bit();
    Connection x;
    x.c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &x.screen);
    if (xcb_connection_has_error(x.c))
        return fail(error, QStringLiteral("cannot connect to the X display %1")
                               .arg(displayName.isEmpty() ? QStringLiteral("$DISPLAY")
                                                          : QString::fromLocal8Bit(displayName)));
    xcb_connection_t* c = x.c;
    xcb_screen_t* screen = screenNumber(c, x.screen);
    if (!screen)
        return fail(error, QStringLiteral("the X display has no screen %1").arg(x.screen));
    const std::optional<PixelLayout> layout = pixelLayout(c, screen);
    if (!layout)
        return fail(error, QStringLiteral("the root window's pixel format (depth %1) is not "
                                          "supported")
                               .arg(screen->root_depth));
    const xcb_window_t root = screen->root;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;

    QList<QRect> areas;
    if (!request.spanned) {
        for (const MonitorArea& monitor : options().monitors)
            areas.append(monitor.geometry);
    }
    const QImage canvas = composeRoot(request.picture, QSize(width, height), areas, request.style);
    if (canvas.isNull())
        return fail(error,
                    QStringLiteral("no memory for a %1 x %2 root picture").arg(width).arg(height));

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (!accepted(c, xcb_create_pixmap_checked(c, screen->root_depth, pixmap, root, width, height),
                  "creating the root pixmap", error))
        return false;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    bool ok = accepted(c, xcb_create_gc_checked(c, gc, pixmap, 0, nullptr), "creating a GC", error);

    const int rowBytes = layout->rowBytes(width);
    const quint32 maxRequest = std::min(kMaxStripBytes, xcb_get_maximum_request_length(c) * 4u);
    const int rowsPerStrip = std::max(1, int((maxRequest - 64) / quint32(rowBytes)));
    QByteArray strip;
    for (int top = 0; ok && top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        strip.fill('\0', qsizetype(rows) * rowBytes);
        for (int r = 0; r < rows; ++r) {
            packRow(reinterpret_cast<const QRgb*>(canvas.constScanLine(top + r)), width, *layout,
                    reinterpret_cast<uchar*>(strip.data()) + qsizetype(r) * rowBytes);
        }
        ok = accepted(c,
                      xcb_put_image_checked(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, rows,
                                            0, top, 0, screen->root_depth, uint32_t(strip.size()),
                                            reinterpret_cast<const uint8_t*>(strip.constData())),
                      "uploading the picture", error);
    }
    xcb_free_gc(c, gc);
    if (!ok) {
        xcb_free_pixmap(c, pixmap);
        return false;
    }

    const xcb_atom_t rootAtom = atomNamed(c, "_XROOTPMAP_ID");
    const xcb_atom_t esetrootAtom = atomNamed(c, "ESETROOT_PMAP_ID");
    if (rootAtom == XCB_ATOM_NONE || esetrootAtom == XCB_ATOM_NONE)
        return fail(error, QStringLiteral("the X server has no _XROOTPMAP_ID atom to give"));

    // No other client may swap the background between our reading of the old
    // pixmap and the freeing of it.
    xcb_grab_server(c);
    const xcb_pixmap_t oldRoot = pixmapProperty(c, root, rootAtom);
    const xcb_pixmap_t oldEsetroot = pixmapProperty(c, root, esetrootAtom);
    ok = accepted(c,
                  xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, rootAtom,
                                              XCB_ATOM_PIXMAP, 32, 1, &pixmap),
                  "publishing _XROOTPMAP_ID", error) &&
         accepted(c,
                  xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, esetrootAtom,
                                              XCB_ATOM_PIXMAP, 32, 1, &pixmap),
                  "publishing ESETROOT_PMAP_ID", error) &&
         accepted(c, xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXMAP, &pixmap),
                  "setting the root background", error) &&
         accepted(c, xcb_clear_area_checked(c, 0, root, 0, 0, 0, 0), "repainting the root", error);
    if (ok) {
        // The pixmap must outlive this connection; whoever sets the next
        // wallpaper frees it by killing our closed-down client, as we do now to
        // the previous one. Only when both properties still agree is the old
        // pixmap known to be a retained one: a stale id could by now belong to
        // a live program.
        ok = accepted(c, xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT),
                      "keeping the pixmap", error);
        if (ok && oldEsetroot != XCB_PIXMAP_NONE && oldEsetroot == oldRoot && oldEsetroot != pixmap)
            // Not ours to fail on: the new wallpaper is up.
            accepted(c, xcb_kill_client_checked(c, oldEsetroot), "freeing the previous pixmap",
                     nullptr);
    }
    xcb_ungrab_server(c);
    if (!ok)
        xcb_free_pixmap(c, pixmap);
    // Every request is processed before the connection closes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (ok && xcb_connection_has_error(c))
        return fail(error, QStringLiteral("the connection to the X display broke"));
    return ok;
}
