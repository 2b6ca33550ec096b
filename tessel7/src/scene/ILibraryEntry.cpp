// ILibraryEntry.cpp - the library entry interface's destructor.
#include "tessel7/ILibraryEntry.h"

namespace tessel7 {

ILibraryEntry::~ILibraryEntry() = default;

}  // namespace tessel7
