// Blob.cpp - an owned block of bytes from the C heap.
#include "tessel7/scene/Blob.h"

#include <utility>

#include "luart/fastheap.h"

// Owns one heap block and its length; a move empties the source so that only one Blob frees the
// block.
Blob::~Blob() { Clear(); }

Blob::Blob(Blob&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_length(std::exchange(other.m_length, 0)) {}

Blob& Blob::operator=(Blob&& other) noexcept {
  if (this != &other) {
    Clear();
    m_bytes = std::exchange(other.m_bytes, nullptr);
    m_length = std::exchange(other.m_length, 0);
  }
  return *this;
}

bool Blob::Resize(uint32_t length) {
  if (length == 0) {
    Clear();
    return true;
  }
  auto* block = static_cast<uint8_t*>(fast_realloc(m_bytes, length));
  // The members change only after success, so a failed resize leaves the old pointer and length in
  // place.
  if (block == nullptr) return false;
  m_bytes = block;
  m_length = length;
  return true;
}

void Blob::Clear() {
  fast_free(m_bytes);
  m_bytes = nullptr;
  m_length = 0;
}
