// gdi_windows.cpp - the graphics service's side of windows: each window's surface and its
// context, the paint cycle, compatible bitmaps, the block copies between surfaces and from
// device-independent bitmaps, each clipped to its source and its destination, and the child
// windows drawn over what their parent's context or the screen shows.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "gdi_internal.h"

namespace platform::gdi {
namespace detail {
namespace {

// The surface of each window that a context was asked for, by window.
std::map<window::Handle, Object> g_windowSurfaces;

// Rows of 5-6-5 pixels to copy from.
struct PixelSource {
  // Not owned: the pixels must outlive the source. This is the lowest address of the block
  // whichever way the rows run.
  const uint8_t* bits = nullptr;
  int32_t width = 0, height = 0;
  bool topDown = true;
  size_t stride = 0;

  const uint16_t* Row(int32_t y) const {
    // Rows are asked for from the top of the image. In a bottom-up block of height 4, row 0 is the
    // stored row 3.
    return reinterpret_cast<const uint16_t*>(bits + stride * (topDown ? y : height - 1 - y));
  }
};

PixelSource SourceOf(const Surface& surface) {
  return {surface.bits.get(), surface.width, surface.height, surface.topDown, surface.stride};
}

// Copies the source's rectangle `from` into the target's rectangle `to`, scaled by the nearest
// pixel; pixels whose place lies outside either are left out. Returns the rows written to.
int32_t CopyPixels(Surface& target, const Rect& to, const PixelSource& source, const Rect& from) {
  // Leaving here on an empty rectangle also keeps the divisions below from dividing by zero.
  if (to.Width() <= 0 || to.Height() <= 0 || from.Width() <= 0 || from.Height() <= 0 || !target.bits) return 0;
  // Only the loop is clipped; the scale still comes from the whole of `to` and `from`, so cutting
  // off an edge does not shift the pixels that remain.
  const Rect clip = Intersect(to, target.Bounds());
  int32_t rows = 0;
  for (int32_t ty = clip.top; ty < clip.bottom; ++ty) {
    // The product is taken in 64 bits so that large extents don't overflow. Scaling 2 source rows
    // to 4 target rows gives source rows 0, 0, 1, 1.
    const int64_t sy = from.top + int64_t(ty - to.top) * from.Height() / to.Height();
    if (sy < 0 || sy >= source.height) continue;
    const uint16_t* in = source.Row(static_cast<int32_t>(sy));
    uint16_t* out = target.Row(ty);
    bool wrote = false;
    for (int32_t tx = clip.left; tx < clip.right; ++tx) {
      const int64_t sx = from.left + int64_t(tx - to.left) * from.Width() / to.Width();
      if (sx < 0 || sx >= source.width) continue;
      out[tx] = in[sx];
      wrote = true;
    }
    // A row counts once however many pixels it got, and not at all when its whole span fell
    // outside the source.
    rows += wrote;
  }
  return rows;
}

// Accepts 16-bit 5-6-5 pixels alone, the layout CopyPixels moves without conversion. A negative
// height passes, since it only tells the row order.
bool ValidDib(const void* bits, const BitmapInfo& info) {
  return bits && info.width > 0 && info.height != 0 && info.bitCount == 16 && info.compression == kBitFields &&
         info.redMask == 0xF800 && info.greenMask == 0x07E0 && info.blueMask == 0x001F;
}

// Drops the surfaces of windows that are gone.
void ForgetGoneWindows() {
  for (auto it = g_windowSurfaces.begin(); it != g_windowSurfaces.end();) {
    if (window::IsWindow(it->first)) {
      ++it;
      continue;
    }
    // The object and its map entry go together: other functions here dereference FindObject for a
    // mapped handle without a null check.
    ForgetObject(it->second);
    it = g_windowSurfaces.erase(it);
  }
}

std::shared_ptr<Surface> NewSurface(int32_t width, int32_t height) {
  auto surface = std::make_shared<Surface>();
  surface->width = width;
  surface->height = height;
  // Rows are padded to a multiple of 4 bytes: a width of 3 needs 6 bytes and takes 8.
  surface->stride = (static_cast<size_t>(width) * 2 + 3) & ~size_t{3};
  surface->bits = std::make_unique<uint8_t[]>(surface->stride * std::max(height, 1));
  std::memset(surface->bits.get(), 0, surface->stride * std::max(height, 1));
  return surface;
}

// The window's surface at its client size, made or remade as needed.
Object WindowSurface(window::Handle window, const Rect& client) {
  // Gone windows are swept only here, so a destroyed window's surface stays until some window is
  // next asked for a context.
  ForgetGoneWindows();
  auto found = g_windowSurfaces.find(window);
  if (found != g_windowSurfaces.end()) {
    const Surface& surface = *FindObject(found->second)->surface;
    // At an unchanged size the same surface comes back, so what was drawn through an earlier
    // context is still there.
    if (surface.width == client.Width() && surface.height == client.Height()) return found->second;
    // After a size change the old pixels are not carried over; the new surface starts zeroed and
    // under its own handle.
    ForgetObject(found->second);
    g_windowSurfaces.erase(found);
  }
  auto object = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
  object->stock = true;  // never deleted by its users
  object->surface = NewSurface(client.Width(), client.Height());
  const Object handle = AddObject(std::move(object));
  g_windowSurfaces.emplace(window, handle);
  return handle;
}

// Draws the children shown within `parent` over the image (see DrawChildWindows), each clipped
// to `clip` (the part of the image its parent covers). Lock held.
void DrawChildrenLocked(window::Handle parent, uint16_t* pixels, size_t rowLength, window::Point origin,
                        const Rect& clip) {
  // Children are drawn in the order the list gives them, so where two overlap the later one covers
  // the earlier.
  for (window::Handle child : window::Children(parent)) {
    // Skipping a hidden child skips everything below it too, as the recursion is not reached.
    if (!(window::GetLong(child, window::kLongStyle) & window::kStyleVisible)) continue;
    window::Point at;
    Rect client;
    if (!window::ClientToScreen(child, &at) || !window::GetClientRect(child, &client)) continue;
    // Screen position to image position: a child at (110, 60) with the origin at (100, 50) lands
    // at (10, 10).
    const int32_t left = at.x - origin.x, top = at.y - origin.y;
    const Rect area = Intersect({left, top, left + client.Width(), top + client.Height()}, clip);
    const auto found = g_windowSurfaces.find(child);
    if (found != g_windowSurfaces.end()) {
      const Surface& surface = *FindObject(found->second)->surface;
      // The surface may still have an older size than the client area, because it is remade only
      // when a context is asked for; this keeps the copy within both.
      const Rect drawn = Intersect(area, {left, top, left + surface.width, top + surface.height});
      // The test on left and right keeps an empty intersection from turning a negative width into
      // a huge byte count.
      for (int32_t y = drawn.top; y < drawn.bottom && drawn.left < drawn.right; ++y)
        std::memcpy(pixels + size_t(y) * rowLength + size_t(drawn.left), surface.Row(y - top) + (drawn.left - left),
                    size_t(drawn.Width()) * 2);
    }
    // Passing `area` clips each descendant to all its ancestors. This runs even for a child with
    // no surface, whose own children may have one.
    DrawChildrenLocked(child, pixels, rowLength, origin, area);
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

Dc GetWindowDc(window::Handle window) {
  Rect client;
  if (!window::GetClientRect(window, &client)) {
    SetLastError(kInvalidHandle);
    return nullptr;
  }
  auto lock = Lock();
  const Object surface = WindowSurface(window, client);
  Dc dc = NewDc(true);
  if (dc) {
    DcState& state = *FindDc(dc);
    Select(state, surface);
    // BitBlt uses this to find the window whose children belong over the surface.
    state.window = window;
  }
  return dc;
}

Dc BeginPaint(window::Handle window, PaintInfo* info) {
  if (!info) return nullptr;
  const Dc dc = GetWindowDc(window);
  if (!dc) return nullptr;
  // Taken only once there is a context, so a failed call leaves both the erase request and the
  // pending paint in place.
  const bool erase = window::TakeEraseRequest(window);
  window::Validate(window);
  info->dc = dc;
  // The paint rectangle is the whole client area, not just the part that changed.
  window::GetClientRect(window, &info->paint);
  // The erase message goes out only if erasing was requested. `erase` ends up true when the
  // handler answered 0, which leaves the background to the caller.
  info->erase = erase && window::Send(window, window::msg::kEraseBackground, reinterpret_cast<uintptr_t>(dc), 0) == 0;
  return dc;
}

// Only the context is given back; the window was already validated in BeginPaint.
bool EndPaint(window::Handle, const PaintInfo& info) { return ReleaseDc(info.dc); }

Object CreateCompatibleBitmap(Dc dc, int32_t width, int32_t height) {
  constexpr int32_t kMaxSide = 1 << 15;
  auto lock = Lock();
  // A null context is accepted. A given one is only checked to exist; the bitmap's format does not
  // depend on it.
  if (dc && !FindDc(dc)) return nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  auto object = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
  object->surface = NewSurface(width, height);
  return AddObject(std::move(object));
}

Object GetCurrentObject(Dc dc, int kind) {
  auto lock = Lock();
  const DcState* state = FindDc(dc);
  if (!state) return nullptr;
  switch (kind) {
    case kBrushObject: return state->brushHandle;
    case kFontObject: return state->fontHandle;
    case kBitmapObject: return state->bitmapHandle;
    default: SetLastError(kInvalidParameter); return nullptr;
  }
}

bool BitBlt(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, Dc source, int32_t sx, int32_t sy,
            uint32_t operation) {
  auto lock = Lock();
  DcState* to = FindDc(target);
  // The source is looked up only if the target was found, so the one test below covers both.
  DcState* from = to ? FindDc(source) : nullptr;
  if (!from) return false;
  if (operation != kSourceCopy) {
    SetLastError(kInvalidParameter);
    return false;
  }
  Surface& out = *to->bitmap->surface;
  const Surface& in = *from->bitmap->surface;
  PixelSource pixels = SourceOf(in);
  // A window's own surface is read with its children over it; overlapping copies read the pixels
  // as they were.
  const auto surface = from->window ? g_windowSurfaces.find(from->window) : g_windowSurfaces.end();
  // A window's context may have another bitmap selected, or still hold a surface since replaced;
  // then no children are drawn in.
  const bool ownSurface = surface != g_windowSurfaces.end() && surface->second == from->bitmapHandle;
  std::vector<uint8_t> copy;
  // The copy serves two needs: an overlapping blit must not read pixels it has just written, and
  // the children must not be drawn into the window's stored surface.
  if (in.bits && (&out == &in || ownSurface)) {
    copy.assign(in.bits.get(), in.bits.get() + in.stride * in.height);
    pixels.bits = copy.data();
  }
  window::Point origin;
  if (ownSurface && in.bits && window::ClientToScreen(from->window, &origin))
    DrawChildrenLocked(from->window, reinterpret_cast<uint16_t*>(copy.data()), in.stride / 2, origin, in.Bounds());
  // Both rectangles have the same size, so the scaling in CopyPixels comes down to one pixel for
  // one.
  CopyPixels(out, {x, y, x + width, y + height}, pixels, {sx, sy, sx + width, sy + height});
  // A blit clipped away entirely still succeeds.
  return true;
}

int32_t StretchDibBits(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                       int32_t sourceWidth, int32_t sourceHeight, const void* bits, const BitmapInfo& info,
                       uint32_t usage, uint32_t operation) {
  auto lock = Lock();
  DcState* to = FindDc(target);
  if (!to) return 0;
  if (!ValidDib(bits, info) || usage != kDibRgbColours || operation != kSourceCopy) {
    SetLastError(kInvalidParameter);
    return 0;
  }
  // A negative height means the top row is stored first: -240 gives 240 rows, top-down. The
  // caller's buffer is read in place and must hold every row at the padded stride.
  const PixelSource source{static_cast<const uint8_t*>(bits), info.width, info.height < 0 ? -info.height : info.height,
                           info.height < 0, (static_cast<size_t>(info.width) * 2 + 3) & ~size_t{3}};
  // `sy` counts from the top of the image in either row order, since Row does the flipping.
  return CopyPixels(*to->bitmap->surface, {x, y, x + width, y + height}, source,
                    {sx, sy, sx + sourceWidth, sy + sourceHeight});
}

int32_t SetDibBitsToDevice(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                           const void* bits, const BitmapInfo& info, uint32_t usage) {
  return StretchDibBits(target, x, y, width, height, sx, sy, width, height, bits, info, usage, kSourceCopy);
}

bool ReadWindowPixels(window::Handle window, std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) {
  auto lock = Lock();
  auto found = g_windowSurfaces.find(window);
  if (found == g_windowSurfaces.end() || !pixels || !width || !height) return false;
  const Surface& surface = *FindObject(found->second)->surface;
  // The result is packed without row padding, top row first, and holds the window's own pixels
  // without its children.
  pixels->resize(size_t(surface.width) * surface.height);
  for (int32_t row = 0; row < surface.height; ++row)
    std::memcpy(pixels->data() + size_t(row) * surface.width, surface.Row(row), size_t(surface.width) * 2);
  *width = surface.width;
  *height = surface.height;
  return true;
}

void DrawChildWindows(window::Handle window, uint16_t* pixels, int32_t width, int32_t height, size_t rowLength,
                      window::Point origin) {
  // `rowLength` counts pixels, not bytes, and may exceed the width when the rows are padded.
  if (!pixels || width <= 0 || height <= 0 || rowLength < size_t(width)) return;
  auto lock = Lock();
  DrawChildrenLocked(window, pixels, rowLength, origin, {0, 0, width, height});
}

}  // namespace platform::gdi
