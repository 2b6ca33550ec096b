// ObjectContext.h - where a newly attached scene object lives.
// Handed by value to OnAttached: the asset it is attached to, the movie that owns the tree, the
// nearest enclosing movie clip and that clip's script state, and the name index in which instance
// names are registered. A copy holds the name index (see INamespace.h); an asset keeps a copy of
// the context it was attached with and clears it when detached.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/scene/INamespace.h"

struct lua_State;

namespace tessel7 {

class Asset;
class Movie;
class MovieClip;

struct ObjectContext {
  Asset* m_pParent = nullptr;
  Movie* m_pMovie = nullptr;
  MovieClip* m_pMovieClip = nullptr;
  lua_State* m_pState = nullptr;
  boost::intrusive_ptr<INamespace> m_pNamespace;
};

}  // namespace tessel7
