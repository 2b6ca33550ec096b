// ILibraryEntry.cpp - the library entry interface's destructor.
#include "tessel7/scene/ILibraryEntry.h"

namespace tessel7 {

ILibraryEntry::~ILibraryEntry() = default;

}  // namespace tessel7
