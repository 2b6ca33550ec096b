// Tests of the contexts that travel down the scene tree: object contexts hold their name index
// while any copy lives, and update frames nest and unwind on the context's frame chain.
#include <gtest/gtest.h>

#include "tessel7/scene/ObjectContext.h"
#include "tessel7/scene/ObjectNamespace.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

using tessel7::ObjectContext;
using tessel7::UpdateContext;

class StandInNamespace : public tessel7::ObjectNamespace {
 public:
  explicit StandInNamespace(bool* deleted) : m_deleted(deleted) {}
  ~StandInNamespace() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

TEST(ObjectContext, CopiesHoldTheNameIndexAndTheLastOneDeletesIt) {
  bool deleted = false;
  auto* space = new StandInNamespace(&deleted);
  {
    ObjectContext context;
    context.m_pNamespace = space;
    EXPECT_EQ(space->ReferenceCount(), 1u);
    {
      const ObjectContext copy = context;
      EXPECT_EQ(copy.m_pNamespace.get(), space);
      EXPECT_EQ(space->ReferenceCount(), 2u);
    }
    EXPECT_EQ(space->ReferenceCount(), 1u);
    ObjectContext assigned;
    assigned = context;
    context = ObjectContext();  // cleared, as on detach
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

TEST(UpdateContext, FramesNestOnTheChainAndPutTheEnclosingOneBack) {
  UpdateContext context;
  Matrix4 world;
  ostrim::fixed opacity = ostrim::fixed::FromInt(1);
  {
    UpdateContext::Frame outer(context, &world, &opacity, true, true);
    EXPECT_EQ(context.m_pFrame, &outer);
    EXPECT_EQ(outer.previous, nullptr);
    {
      UpdateContext::Frame inner(context, outer.world, outer.opacity, false, false);
      EXPECT_EQ(context.m_pFrame, &inner);
      EXPECT_EQ(inner.previous, &outer);
      EXPECT_EQ(context.m_pFrame->previous->world, &world);
    }
    EXPECT_EQ(context.m_pFrame, &outer);
  }
  EXPECT_EQ(context.m_pFrame, nullptr);

  context.m_bMoreUpdatesWanted = true;
  context.m_bFocusClaimed = true;
  context.BeginPass();
  EXPECT_FALSE(context.m_bMoreUpdatesWanted);
  EXPECT_TRUE(context.m_bFocusClaimed);  // only the chain and the wanted flag start anew
}

}  // namespace
