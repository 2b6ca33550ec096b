// ICollectionNotify.cpp - the notification base of collections and generators.
#include "tessel7/ICollectionNotify.h"

ICollectionNotify::~ICollectionNotify() = default;
