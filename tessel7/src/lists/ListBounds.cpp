// ListBounds.cpp - the item counts a viewport allows, the memory check, the marker of a list's work
// under way, and saying once what a bound cut.
#include "ListBounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "luart/ceiling.h"
#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/scene/Node.h"

namespace tessel7 {

namespace {

thread_local int t_working = 0;

// Whole items of the smallest size along a side (no side, not a number: none), plus `partial`.
unsigned Lines(float side, unsigned partial) {
  const float sound = std::isfinite(side) && side > 0 ? std::min(side, ListBounds::kLargestScreenSide) : 0;
  return static_cast<unsigned>(sound / ListBounds::kSmallestItemSide) + partial;
}

// The list as the run's summary names it: its type and instance name, so it can be found.
std::u16string ListName(IItemHost* host) {
  const Node* node = host ? host->GetHostObject() : nullptr;
  if (!node || !node->GetTypeName()) return u"a list";
  const Bstrlib::BString instance = node->GetInstanceName();
  return ProblemTally::ObjectName(node->GetTypeName(), std::u16string_view(instance.CStr(), instance.length()));
}

}  // namespace

// Partly shown lines at both ends along the list; across it, one partly shown item at the edge.
unsigned ListBounds::MostItems(float along, float across) { return Lines(along, 2) * Lines(across, 1); }

bool ListBounds::AtMemoryCeiling() { return !luart::Fits(kItemRoom); }

ListBounds::Work::Work() { ++t_working; }

ListBounds::Work::~Work() { --t_working; }

bool ListBounds::Working() { return t_working > 0; }

void ListBounds::Note(IItemHost* host, const std::u16string& what) {
  const std::u16string text = ListName(host) + u": " + what;
  Debug::RawTrace((text + u"\n").c_str());
  ProblemTally::Note(ProblemTally::kListBoundReached, text);
}

std::u16string ListBounds::Fit(const Vector3F& viewport) {
  return u"the most that fit its " + Number(viewport.x) + u" x " + Number(viewport.y) + u" viewport at " +
         Number(kSmallestItemSide) + u" pixels an item";
}

std::u16string ListBounds::MemorySpent() {
  return u"no item made while the scripts hold all the memory they may (" +
         Number(static_cast<double>(luart::MemoryLimit() >> 20)) + u" MB); items come again once memory is freed";
}

std::u16string ListBounds::Number(double value) {
  const double whole = std::isfinite(value) ? std::trunc(std::clamp(value, -1e15, 1e15)) : 0;
  return platform::Utf8ToUtf16(std::to_string(static_cast<long long>(whole)));
}

}  // namespace tessel7
