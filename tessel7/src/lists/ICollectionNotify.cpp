// ICollectionNotify.cpp - the notification base of collections and generators.
#include "tessel7/lists/ICollectionNotify.h"

ICollectionNotify::~ICollectionNotify() = default;
