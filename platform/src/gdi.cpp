// gdi.cpp - the graphics service's handles: device contexts, bitmaps, brushes and their selection,
// rectangle fills, colours, and the 5-6-5 surface the drawing is blended into.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "gdi_internal.h"

namespace platform::gdi {
namespace detail {
namespace {

// Keeps the tables that turn opaque handles into device contexts and graphics objects, and fills
// and blends 16-bit pixels through them. A public call takes the lock, resolves its handles with
// FindDc or FindObject, then changes the state found; a failed lookup records an error for the
// calling thread. Creating a context selects three shared stock objects into it, and Select counts
// selections so that DeleteObject can refuse an object still in use. The mutex is not recursive,
// so helpers such as Stock, NewDc, Select and AddObject leave locking to their caller, while
// RemoveDc locks for itself.
std::mutex g_mutex;
// Kept per thread, so one thread's failure does not overwrite another's code. Successful calls
// here do not reset it, so it is meaningful just after a call has reported failure.
thread_local long t_lastError = kSuccess;

// Handles are numbers that are never given twice.
uintptr_t g_nextHandle = 0x10000;
// Contexts and objects draw their handles from one counter, so a context's handle passed as an
// object finds nothing here and is reported as invalid.
std::map<uintptr_t, std::shared_ptr<GdiObject>> g_objects;
std::map<uintptr_t, std::unique_ptr<DcState>> g_dcs;
// Maps a stock number to the handle of the object made on its first request.
std::map<int, Object> g_stock;

// The default selections of a new context: the system font, an empty bitmap, the white brush.
constexpr int kEmptyBitmap = -1;

std::shared_ptr<GdiObject> MakeBrush(Colour colour, bool null) {
  auto brush = std::make_shared<GdiObject>(GdiObject::Kind::Brush);
  brush->colour = colour;
  brush->nullBrush = null;
  return brush;
}

std::shared_ptr<GdiObject> MakeStock(int which) {
  switch (which) {
    case kWhiteBrush: return MakeBrush(Rgb(255, 255, 255), false);
    case kLightGreyBrush: return MakeBrush(Rgb(192, 192, 192), false);
    case kGreyBrush: return MakeBrush(Rgb(128, 128, 128), false);
    case kDarkGreyBrush: return MakeBrush(Rgb(64, 64, 64), false);
    case kBlackBrush: return MakeBrush(Rgb(0, 0, 0), false);
    case kNullBrush: return MakeBrush(0, true);
    // Font creation can fail. The null then travels through Stock to NewDc, which gives up with an
    // out-of-memory error.
    case kSystemFont: {
      FontRecord record;
      record.height = -16;
      auto font = Font::Create(record);
      if (!font) return nullptr;
      auto object = std::make_shared<GdiObject>(GdiObject::Kind::Font);
      object->font = std::move(font);
      return object;
    }
    case kEmptyBitmap: {
      auto object = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
      object->surface = std::make_shared<Surface>();
      return object;
    }
    default: return nullptr;
  }
}

}  // namespace

// Creates a stock object on first use and returns the same handle afterwards. A failed creation is
// not cached, so the next request tries again. The caller holds the lock.
Object Stock(int which) {
  auto found = g_stock.find(which);
  if (found != g_stock.end()) return found->second;
  auto object = MakeStock(which);
  if (!object) return nullptr;
  // The mark makes DeleteObject leave the object in place; otherwise the handle cached in g_stock
  // could outlive its object.
  object->stock = true;
  Object handle = AddObject(std::move(object));
  g_stock.emplace(which, handle);
  return handle;
}

// Puts `object` into the context's slot of its kind and gives back the handle it replaced.
Object Select(DcState& dc, Object handle) {
  // at() throws for an unknown handle, so callers pass one they have just looked up or created.
  auto& object = g_objects.at(reinterpret_cast<uintptr_t>(handle));
  std::shared_ptr<GdiObject>* slot = nullptr;
  Object* slotHandle = nullptr;
  switch (object->kind) {
    case GdiObject::Kind::Font: slot = &dc.font, slotHandle = &dc.fontHandle; break;
    case GdiObject::Kind::Bitmap: slot = &dc.bitmap, slotHandle = &dc.bitmapHandle; break;
    case GdiObject::Kind::Brush: slot = &dc.brush, slotHandle = &dc.brushHandle; break;
  }
  // Null while NewDc fills a new context, since the slot has held nothing yet.
  Object previous = *slotHandle;
  // Dropping the old count before raising the new one leaves the total unchanged when an object is
  // selected over itself.
  if (*slot) --(*slot)->selections;
  ++object->selections;
  *slot = object;
  *slotHandle = handle;
  return previous;
}

// Needs the lock held. The stock objects are obtained before the state is built, so a failure adds
// no context to the table.
Dc NewDc(bool screen) {
  Object defaults[] = {Stock(kSystemFont), Stock(kEmptyBitmap), Stock(kWhiteBrush)};
  if (std::find(std::begin(defaults), std::end(defaults), nullptr) != std::end(defaults)) {
    SetLastError(kNotEnoughMemory);
    return nullptr;
  }
  auto state = std::make_unique<DcState>();
  state->screen = screen;
  for (Object stock : defaults) Select(*state, stock);
  uintptr_t handle = g_nextHandle++;
  g_dcs.emplace(handle, std::move(state));
  return reinterpret_cast<Dc>(handle);
}

// The flag must match the one given at creation: a context from GetDc goes back through ReleaseDc,
// one from CreateCompatibleDc through DeleteDc. A mismatch counts as an invalid handle and removes
// nothing.
bool RemoveDc(Dc dc, bool screen) {
  auto lock = Lock();
  auto found = g_dcs.find(reinterpret_cast<uintptr_t>(dc));
  if (found == g_dcs.end() || found->second->screen != screen) {
    SetLastError(kInvalidHandle);
    return false;
  }
  // Gives up the context's three selections, without which DeleteObject would go on refusing those
  // objects. The slots can be dereferenced because NewDc filled them and Select replaces their
  // contents without emptying them.
  for (auto* slot : {&found->second->font, &found->second->bitmap, &found->second->brush}) --(*slot)->selections;
  g_dcs.erase(found);
  return true;
}

namespace {

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255,
// where a plain shift would stop at 248.
uint8_t Expand5(uint16_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Expand6(uint16_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }
// Drops the low bits of each channel: (255, 128, 0) gives 31, 32 and 0, packed as 0xFC00.
uint16_t Pack(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}
// Moves from one value to the other by coverage/255, rounded to nearest. Division truncates
// towards zero, so the 127 takes the sign of the movement: 200 towards 100 at 64 is (-6400 - 127)
// / 255 = -25, giving 175. Coverage 0 keeps `from` and 255 yields `to` exactly.
uint8_t Towards(uint8_t from, uint8_t to, uint8_t coverage) {
  return static_cast<uint8_t>(from + ((to - from) * coverage + (to > from ? 127 : -127)) / 255);
}

}  // namespace

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(g_mutex); }

Object AddObject(std::shared_ptr<GdiObject> object) {
  uintptr_t handle = g_nextHandle++;
  g_objects.emplace(handle, std::move(object));
  return reinterpret_cast<Object>(handle);
}

// Drops the table's reference without looking at selections; a context that has the object
// selected keeps it alive through its own shared pointer.
void ForgetObject(Object object) { g_objects.erase(reinterpret_cast<uintptr_t>(object)); }

void SetLastError(long error) { t_lastError = error; }

// The pointer belongs to the table and is good until the context is removed, so the lock must be
// held while it is used.
DcState* FindDc(Dc dc) {
  auto found = g_dcs.find(reinterpret_cast<uintptr_t>(dc));
  if (found != g_dcs.end()) return found->second.get();
  SetLastError(kInvalidHandle);
  return nullptr;
}

GdiObject* FindObject(Object object) {
  auto found = g_objects.find(reinterpret_cast<uintptr_t>(object));
  if (found != g_objects.end()) return found->second.get();
  SetLastError(kInvalidHandle);
  return nullptr;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet collapse to an empty one: spans 10..20 and 0..5 first give left
  // 10, right 5, and right is then raised to 10. Fill relies on this, as its ranges must not run
  // backwards.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void Surface::Fill(const Rect& rect, Colour colour) {
  Rect r = Intersect(rect, Bounds());
  uint16_t pixel = Pack(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  for (int32_t y = r.top; y < r.bottom; ++y) std::fill(Row(y) + r.left, Row(y) + r.right, pixel);
}

// Each channel has its own coverage. The position is not clipped here, unlike in Fill, so the
// caller must keep x and y inside the surface.
void Surface::Blend(int32_t x, int32_t y, Colour colour, uint8_t red, uint8_t green, uint8_t blue) {
  uint16_t& pixel = Row(y)[x];
  pixel = Pack(Towards(Expand5(pixel >> 11), colour & 0xFF, red),
               Towards(Expand6(pixel >> 5 & 0x3F), colour >> 8 & 0xFF, green),
               Towards(Expand5(pixel & 0x1F), colour >> 16 & 0xFF, blue));
}

}  // namespace detail

using namespace detail;

long LastError() { return t_lastError; }

Dc GetDc() {
  auto lock = Lock();
  return NewDc(true);
}

bool ReleaseDc(Dc dc) { return RemoveDc(dc, true); }

// A null context is accepted. Otherwise the handle is merely checked: nothing is copied from it,
// and the new context starts with the default selections.
Dc CreateCompatibleDc(Dc dc) {
  auto lock = Lock();
  if (dc && !FindDc(dc)) return nullptr;
  return NewDc(false);
}

bool DeleteDc(Dc dc) { return RemoveDc(dc, false); }

Object CreateDibSection(Dc dc, const BitmapInfo& info, void** bits) {
  auto lock = Lock();
  // Cleared before any check, so each failure path leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (dc && !FindDc(dc)) return nullptr;
  constexpr int32_t kMaxSide = 1 << 15;
  const bool rgb565 = info.bitCount == 16 && info.compression == kBitFields && info.redMask == 0xF800 &&
                      info.greenMask == 0x07E0 && info.blueMask == 0x001F;
  const bool rgb32 = info.bitCount == 32 && info.compression == kRgb;
  // The lower bound on height also keeps the negation below from overflowing.
  if (info.width <= 0 || info.height == 0 || info.width > kMaxSide || info.height > kMaxSide ||
      info.height < -kMaxSide || !(rgb565 || rgb32)) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  auto surface = std::make_shared<Surface>();
  surface->width = info.width;
  surface->height = info.height < 0 ? -info.height : info.height;
  // A negative height marks rows stored from the top down; the surface itself keeps the positive
  // size.
  surface->topDown = info.height < 0;
  surface->bitCount = info.bitCount;
  // Rounds each row up to a multiple of four bytes: three 16-bit pixels take 6 bytes and get a
  // stride of 8.
  surface->stride = (static_cast<size_t>(info.width) * (info.bitCount / 8) + 3) & ~size_t{3};
  surface->bits.reset(new (std::nothrow) uint8_t[surface->stride * surface->height]);
  if (!surface->bits) {
    SetLastError(kNotEnoughMemory);
    return nullptr;
  }
  std::memset(surface->bits.get(), 0, surface->stride * surface->height);
  // The caller gets a direct view of the pixels, but the surface still owns them, so the pointer
  // must not be freed or used after the surface is gone.
  if (bits) *bits = surface->bits.get();
  auto object = std::make_shared<GdiObject>(GdiObject::Kind::Bitmap);
  object->surface = std::move(surface);
  return AddObject(std::move(object));
}

Object CreateSolidBrush(Colour colour) {
  auto lock = Lock();
  return AddObject(MakeBrush(colour & 0xFFFFFF, false));
}

Object GetStockObject(int which) {
  auto lock = Lock();
  // The number for the empty bitmap is internal to this code, so it is turned away before Stock
  // would accept it.
  if (which == kEmptyBitmap) return nullptr;
  Object object = Stock(which);
  if (!object) SetLastError(kInvalidParameter);
  return object;
}

Object SelectObject(Dc dc, Object object) {
  auto lock = Lock();
  DcState* state = FindDc(dc);
  GdiObject* found = state ? FindObject(object) : nullptr;
  if (!found) return nullptr;
  // Fill and Blend write 16-bit pixels, so a 32-bit bitmap can be created and described but not
  // drawn on through a context.
  if (found->surface && found->surface->bitCount != 16) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  return Select(*state, object);
}

bool GetBitmap(Object bitmap, Bitmap* description) {
  auto lock = Lock();
  GdiObject* found = FindObject(bitmap);
  if (!found) return false;
  // Fonts and brushes carry no surface, so this also rejects handles of the wrong kind.
  if (!found->surface || !description) {
    SetLastError(kInvalidParameter);
    return false;
  }
  const Surface& surface = *found->surface;
  description->type = 0;
  description->width = surface.width;
  description->height = surface.height;
  description->widthBytes = static_cast<int32_t>(surface.stride);
  description->planes = 1;
  description->bitsPixel = surface.bitCount;
  description->topDown = surface.topDown;
  description->bits = surface.bits.get();
  return true;
}

bool DeleteObject(Object object) {
  auto lock = Lock();
  GdiObject* found = FindObject(object);
  if (!found) return false;
  // Reports success but keeps the object, because its handle is shared by everyone who asks for
  // that stock number.
  if (found->stock) return true;
  if (found->selections > 0) {
    SetLastError(kInvalidParameter);
    return false;
  }
  g_objects.erase(reinterpret_cast<uintptr_t>(object));
  return true;
}

bool FillRect(Dc dc, const Rect& rect, Object brush) {
  auto lock = Lock();
  DcState* state = FindDc(dc);
  GdiObject* found = state ? FindObject(brush) : nullptr;
  if (!found) return false;
  if (found->kind != GdiObject::Kind::Brush) {
    SetLastError(kInvalidHandle);
    return false;
  }
  // A null brush succeeds without painting. Clipping to the bitmap happens in Fill.
  if (!found->nullBrush) state->bitmap->surface->Fill(rect, found->colour);
  return true;
}

Colour SetTextColour(Dc dc, Colour colour) {
  auto lock = Lock();
  DcState* state = FindDc(dc);
  if (!state) return kInvalidColour;
  // Returns the previous colour so the caller can restore it; the top byte of the new one is
  // dropped.
  return std::exchange(state->textColour, colour & 0xFFFFFF);
}

Colour SetBackgroundColour(Dc dc, Colour colour) {
  auto lock = Lock();
  DcState* state = FindDc(dc);
  if (!state) return kInvalidColour;
  return std::exchange(state->backgroundColour, colour & 0xFFFFFF);
}

int SetBackgroundMode(Dc dc, int mode) {
  auto lock = Lock();
  DcState* state = FindDc(dc);
  if (!state) return 0;
  // Rejected modes leave the current one untouched and return 0, the same result as for an unknown
  // context.
  if (mode != kTransparent && mode != kOpaque) {
    SetLastError(kInvalidParameter);
    return 0;
  }
  return std::exchange(state->backgroundMode, mode);
}

}  // namespace platform::gdi
