// IDeserializer.cpp - the scene-file reader interface.
#include "tessel7/scene/IDeserializer.h"

IDeserializer::~IDeserializer() = default;

void IDeserializer::NoteUnread() {}
