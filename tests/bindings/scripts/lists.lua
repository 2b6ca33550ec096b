-- lists.lua - the list family driven from a scene: collections filled and changed (calls out of range
-- change nothing), a library generator making the "badge" component's items and a sequential one
-- grouping entries under headers of the "other" component, tile, path and sequential layouts sized
-- through their dispatchers, all handed to the scene's list views, which own them from then on; the
-- items', the selection's and the layouts' events heard, the list scrolled by a delta, jumps and a
-- finger fed to a scroll physics, a generator whose items the script makes from the library, a
-- layout replaced from a handler of its own pass, and the script's values collected while the list
-- views keep what they took.

local list, groups
local created, destroyed, selections, headers, rows = {}, 0, {}, {}, {}
local gestures, rested, lowMomentum, arranged = {}, 0, 0, 0
local y

function Collections()
  entries = VectorNotifystring()
  local added, removed = {}, {}
  entries.ItemsAdded:connect(function(index, count) added[#added + 1] = index .. '+' .. count end)
  entries.ItemsRemoved:connect(function(index, count) removed[#removed + 1] = index .. '-' .. count end)
  for i = 1, 40 do entries:push_back('entry ' .. i) end
  entries:insert(0, 'first')
  entries:remove(1)
  entries:push_back('spare')
  entries:pop_back()
  entries:insert(99, 'never')
  entries:remove(-1)
  entries:remove(40)
  assert(entries:GetCount() == 40, entries:GetCount())
  assert(#added == 42 and added[41] == '0+1' and added[42] == '40+1', table.concat(added, ' '))
  assert(table.concat(removed, ' ') == '1-1 40-1', table.concat(removed, ' '))
  assert(swig_type(entries:GetItem(99)) == 'string *', 'the shared empty entry')
  grouped = VectorNotifyint()
  for i = 0, 29 do grouped:push_back(i) end
end

function Generators()
  list, groups = space:FindName('list'), space:FindName('groups')
  assert(swig_type(list) == 'tessel7::ListView *' and swig_type(groups) == 'tessel7::SequentialListView *')
  assert(list.ComponentLibraryID == 1 and groups:GetComponentLibraryName() == list.ComponentLibraryName)
  assert(not list:HasGenerator() and list:GetLayout() == nil)
  local movie = list:GetMovie()
  generator = LibraryGeneratorstring(entries, movie, list.ComponentLibraryName, list.ComponentLibraryID)
  generator.ItemCreated:connect(function(entry, item)
    created[#created + 1] = entry
    assert(item:TypeOf('ComponentListItem') and item:GetNamespace():FindName('label') ~= nil)
  end)
  generator.ItemDestroyed:connect(function() destroyed = destroyed + 1 end)
  generator.SelectedIndexChanged:connect(function(old, new) selections[#selections + 1] = old .. '>' .. new end)
  assert(generator:GetCount() == 40 and generator.Collection:GetCount() == 40)
  sequence = SequentialLibraryGeneratorint(grouped, movie, groups.ComponentLibraryName, groups.ComponentLibraryID)
  sequence:SetHeaderComponent(movie, groups.ComponentLibraryName, 'other')
  sequence.ExtendCanCreateHeaders:connect(function() return true end)
  sequence.GroupFunction:connect(function(a, b) return math.floor(a / 5) ~= math.floor(b / 5) end)
  sequence.HeaderCreated:connect(function(entry) headers[#headers + 1] = entry end)
  sequence.ItemCreated:connect(function(entry) rows[#rows + 1] = entry end)
  -- One that no list view takes stays the script's, and goes when collected.
  local spare = LibraryGeneratorint(grouped, movie, list.ComponentLibraryName, 2)
  assert(spare:GetCount() == 30 and spare.Collection:GetCount() == 30)
end

function Layouts()
  layout = TileLayout()
  layout:SetItemSize(240, 40, 0)
  assert(layout.ItemSize.x == 240 and layout:GetItemSize().y == 40)
  fails("No matching function for overloaded 'TileLayout_SetItemSize'", layout.SetItemSize, layout, 240, 40)
  layout.onUpdateLayout:connect(function() passes = (passes or 0) + 1 end)
  layout.onMomentumFinish:connect(function() rested = rested + 1 end)
  layout.onLowMomentum:connect(function() lowMomentum = lowMomentum + 1 end)
  path = PathLayout()
  path:SetItemSize(Vector3F(240, 50, 0))
  assert(path.ItemSize.y == 50)
  path.UsePositionPath = true
  path.ExtendGetPositionAtPoint:connect(function(index, position, point, answer, handled)
    answer:set(Vector3F(position.x + 7, position.y, position.z))
    handled.value = true
  end)
  path.OnItemArranged:connect(function() arranged = arranged + 1 end)
  sequential = SequentialLayout()
  sequential:SetItemSize(240, 40, 0)
  sequential:SetHeaderSize(Vector3F(240, 20, 0))
  assert(sequential.ItemSize.y == 40 and sequential:GetHeaderSize().y == 20)
  fails("No matching function for overloaded 'SequentialLayout_SetHeaderSize'", sequential.SetHeaderSize,
        sequential, 240, 20)
  fails("Invalid argument 2 to 'SetHeaderSize' (Vector3F expected, got number)", sequential.SetHeaderSize, sequential,
        240)
end

function HandOver()
  list:SetGenerator(generator)
  list:SetLayout(layout)
  groups:SetGenerator(sequence)
  groups:SetLayout(sequential)
  assert(list:HasGenerator() and list:HasLayout() and list:GetGenerator() == generator and list:GetLayout() == layout)
  assert(groups:GetGenerator() == sequence and groups:GetLayout() == sequential)
  fails("Invalid argument 2 to 'SetLayout' of SequentialListView 'groups' (ISequentialListLayout expected, got PathLayout)",
        groups.SetLayout, groups,
        path)
end

function CheckItems()
  assert(table.concat(created, ',') == 'first,entry 2,entry 3,entry 4,entry 5', table.concat(created, ','))
  assert(layout:GetVisibleHeadIndex() == 0 and layout:GetVisibleCount() == 5 and layout:GetItemCount() == 40)
  assert(passes > 0, 'a layout pass ran')
  local item = generator:GetItem(2)
  assert(item ~= nil and generator:GetItem(30) == nil and generator:GetIndexForItem(item) == 2)
  assert(generator:GetChildNodeFromObject(item:GetNamespace():FindName('label')) == item)
  assert(list:GetIndexAtPoint(10, -90) == 2, 'y upward from the top-left corner')
  assert(sequence:IsRealizedItemAHeader(0) and not sequence:IsRealizedItemAHeader(1))
  assert(sequence:GetDataByRealizedIndex(1) == 0 and sequence:RealizedIndexToCollectionIndex(2) == 1)
  assert(headers[1] == 0 and table.concat(rows, ',') == '0,1,2,3,4', table.concat(rows, ','))
end

function Select()
  local item = generator:GetItem(3)
  local heard
  item.OnSelected:connect(function(selected) heard = selected end)
  generator:SelectIndex(3)
  generator:SelectIndex(99)
  generator.SelectedIndex = -5
  assert(heard == item and item.Selected and generator.SelectedIndex == 3)
  generator:SelectObject(generator:GetItem(4):GetNamespace():FindName('label'))
  assert(not item.Selected and generator:GetSelectedIndex() == 4)
  assert(table.concat(selections, ' ') == '-1>3 3>4', table.concat(selections, ' '))
  local row = sequence:GetItem(2)
  sequence.SelectedIndex = 2
  assert(row.Selected and sequence:GetSelectedIndex() == 2 and sequence:GetRealizedIndexForItem(row) == 2)
  assert(sequence:GetChildNodeFromObject(row:GetNamespace():FindName('label')) == row)
end

function Jump()
  list:ApplyScrollDelta(Vector3F(0, 100, 0))
  assert(list.VerticalScroll == 100 and layout:GetScrollOffset().y == 100)
  list:JumpToIndex(30)
  assert(list.VerticalScroll == 1040, 'the closest alignment: the item at the bottom')
  layout:JumpToIndex(31, ListAlignment_Top, ListAlignmentOptions_Snap)
  assert(list.VerticalScroll == 1240)
  groups:ApplyScrollDelta(Vector3F(0, 130, 0))
end

function CheckJump()
  assert(layout:GetVisibleHeadIndex() == 31, layout:GetVisibleHeadIndex())
  assert(created[#created] == 'entry 36', created[#created])
  assert(headers[#headers] == 5, 'the second group came into view')
  -- A sequential list has no absolute offset: its layout tells how far it moved.
  assert(groups.VerticalScroll == 0 and sequential:GetScrollOffset().y == 130, sequential:GetScrollOffset().y)
end

function CheckCleanup()
  assert(destroyed == 5, destroyed)
  assert(generator:GetItem(0) == nil and generator:GetItem(31) ~= nil)
end

-- The finger: each of its gestures scrolls the list, a pan by its movement and a flick by handing
-- the velocity to the layout.
function Press()
  physics = CListViewScrollPhysics()
  physics.OnGestureNotify:connect(function()
    local behavior = physics.CurrentBehavior
    gestures[#gestures + 1] = behavior
    if behavior == 4 then
      list:ApplyScrollDelta(Vector3F(0, physics:GetMovement(), 0))
    elseif behavior == 6 then
      list:ApplyMomentum(Vector3F(0, physics.Velocity, 0))
    end
  end)
  list.VerticalScroll = 0
  rested, lowMomentum = 0, 0
  y = 300
  physics:MouseButtonDown(100, y)
  assert(physics.CurrentBehavior == 1 and #gestures == 0)
end

function Drag()
  y = y - 50
  physics:MouseMove(100, y)
end

function Release()
  physics:MouseButtonUp(100, y - 50)
  assert(table.concat(gestures, ',') == '4,4,4,4,6', table.concat(gestures, ','))
  assert(physics.Velocity > 0 and list:IsScrolling())
  assert(list.VerticalScroll == 200, list.VerticalScroll)
end

function CheckGlide()
  assert(rested == 1 and lowMomentum == 1, rested .. ' ' .. lowMomentum)
  assert(not list:IsScrolling() and list:GetMomentum().y == 0)
  assert(list.VerticalScroll > 200 and list.VerticalScroll <= layout:GetMaxScrollOffset().y, list.VerticalScroll)
end

-- A generator whose items the script makes from the library, alternating the two components, takes
-- the library one's place in the sequential list view, which deletes the one it held.
function Scripted()
  local movie, name = groups:GetMovie(), groups.ComponentLibraryName
  local scripted = LUASequentialGeneratorint(grouped)
  scripted.ExtendInternalCreateNode:connect(function(entry, item, handled)
    item:set(scripted:CreateComponentFromLibrary(movie, name, entry % 2 + 1))
    handled:set(true)
  end)
  made = {}
  scripted.ItemCreated:connect(function(entry) made[#made + 1] = entry end)
  groups:SetGenerator(scripted)
  assert(swig_type(groups:GetGenerator()) == 'tessel7::SequentialItemGeneratorBase<int > *')
end

function CheckScripted()
  assert(table.concat(made, ',') == '0,1,2,3,4', table.concat(made, ','))
  local generator = groups:GetGenerator()
  assert(not generator:IsRealizedItemAHeader(0), 'no headers without the answer that allows them')
  assert(generator:GetItem(1):GetNamespace():FindName('otherLabel') ~= nil)
  assert(generator:GetItem(2):GetNamespace():FindName('label') ~= nil)
end

-- The script lets go of everything it made; the list views keep the generators and layouts they took.
function Collect()
  grouped, generator, sequence, layout, sequential, physics = nil, nil, nil, nil, nil, nil
  collectgarbage()
  collectgarbage()
end

-- A handler of the taken layout's own pass hands the list view a new layout: the list view deletes
-- the old one once that pass is over.
function Replace()
  local tile = list:GetLayout()
  assert(swig_type(tile) == 'tessel7::TileLayout *')
  tile.onUpdateLayout:connect(function() list:SetLayout(path) end)
  list:ApplyScrollDelta(Vector3F(0, 40, 0))
  list:ForceLayout()
  path = nil
  collectgarbage()
  assert(swig_type(list:GetLayout()) == 'tessel7::PathLayout *' and list.VerticalScroll == 0)
end

function Grow()
  assert(arranged > 0)
  local before = #created
  entries:insert(0, 'newest')
  list:ForceLayout()
  assert(created[before + 1] == 'newest', tostring(created[before + 1]))
  assert(list:GetGenerator():GetCount() == 41)
end

function CollectAll()
  entries = nil
  collectgarbage()
  collectgarbage()
end
