// TextureResource.cpp - the texture name's hand-over to the UI thread's deletion queue.
#include "tessel7/TextureResource.h"

#include "tessel7/Movie.h"

TextureResource::~TextureResource() {
  if (m_name != 0) tessel7::Movie::DeleteTexture(m_name);
  m_name = 0;
}
