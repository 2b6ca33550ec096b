-- values.lua - the value and property classes driven from a scene: vectors, rectangles and colours
-- made and read, a picture loaded and edited, a node's properties animated with easing to their
-- completion function, script-made properties and copies that belong to no node, events of the
-- scene's nodes connected with and without a context, and a timer elapsing into the script.
-- The test calls the global functions in order, updating the scene in between.

local sprite = space:FindName('sprite')

function MakeValues()
  local v = Vector3(1, 2, 3)
  assert(v.x == 1 and v:GetY() == 2 and v.z == 3)
  v:SetZ(-0.5)
  assert(v.z == -0.5)
  assert(Vector3().x == 0 and Vector2(1, 2) ~= nil)
  local f = Vector3F(1, 2, 2)
  assert(f:Length() == 3 and f:LengthSquared() == 9)
  local unit = f:Normalize()
  assert(math.abs(unit:Length() - 1) < 0.001 and f.x == 1, 'Normalize makes a new vector')
  local r = RectF(1, 2, 3, 4)
  r:set(5, 6, 7, 8)
  assert(r.x == 5 and r:GetHeight() == 8)
  r.width = 2.5
  assert(r:GetWidth() == 2.5)
  assert(swig_type(Color(300, 0, 0)) == 'tessel7::Color *')
  local ok, message = pcall(Vector3, 1, 2)
  assert(not ok and message == "No matching function for overloaded 'new_Vector3'", message)
end

function EditPicture()
  local picture = Image()
  assert(picture:LoadFile('\\pictures\\bands.png'), 'the picture loads')
  assert(picture.Width == 8 and picture.Height == 4 and picture.Depth == 24)
  assert(picture:Rescale(4, Image_FilterBox) and picture.Width == 4 and picture.Height == 2)
  assert(picture:Crop(0, 0, 2, 2) and picture:GetWidth() == 2)
  local ok, message = pcall(function() picture.Width = 1 end)
  assert(not ok and message == '\\Scripts\\values.lua:35: Attempt to set immutable variable: Width', message)
  local ok2, message2 = pcall(picture.Rescale, picture)
  assert(not ok2 and message2 == "No matching function for overloaded 'Image_Rescale'", message2)
end

function StartAnimations()
  changes, finished = 0, {}
  sprite.Position.x = 0
  sprite.Position:Set(Vector3(0, 0, 0))
  -- Quadratic easing over four updates, then the completion function with its context.
  sprite.Position:Interpolate(Vector3(0, 0, 0), Vector3(40, 0, 0), 4, 0, Interpolate_EaseInQuad,
      function(context) finished[#finished + 1] = context end, 'position')
  -- From the current value, linear, without a completion function.
  sprite.Opacity:Interpolate(0, 4, 0, Interpolate_Linear)
  sprite.Size.width = 2.5
  assert(sprite.Size.width == 2.5)
  positions = {}
  sprite.onUpdate:connect(function() positions[#positions + 1] = sprite.Position.x end)
end

function CheckAnimations()
  assert(#finished == 1 and finished[1] == 'position', #finished)
  assert(sprite.Position.x == 40 and sprite.Opacity.value == 0)
  -- Eased in: the steps grow.
  assert(positions[2] - positions[1] < positions[3] - positions[2], table.concat(positions, ','))
end

function FreeProperties()
  -- A script's own property and a copy of a node's interpolate without touching any node's count;
  -- the copy is the script's and goes with it.
  own = FixedProperty()
  own:Interpolate(0, 10, 2, 0, Interpolate_Linear)
  copy = Vector3Property(sprite.Position)
  copy:Interpolate(Vector3(1, 1, 1), 3, 0, Interpolate_Linear)
  copy:ClearInterpolate()
  assert(copy.x == 40 and sprite.Position.x == 40)
  copy = nil
  collectgarbage()
  collectgarbage()
end

function ConnectEvents()
  fired = {}
  local function record(context, property) fired[#fired + 1] = context end
  sprite.onUpdate:connect(record, 'update')
  assert(sprite.onUpdate.count == 2)
  local ok, message = pcall(function() sprite.onUpdate = nil end)
  assert(not ok and message == '\\Scripts\\values.lua:82: Attempt to set immutable variable: onUpdate', message)
  recordEvent = record
end

function CheckEvents()
  assert(fired[1] == 'update', tostring(fired[1]))
  sprite.onUpdate:disconnect(recordEvent, 'update')
  assert(sprite.onUpdate.count == 1)
end

function StartTimer()
  elapsed = {}
  ticker = timer(0.5, 'tick')
  ticker.OnElapsed:connect(function(context) elapsed[#elapsed + 1] = context end)
  assert(ticker.interval == 0.5 and ticker.context == 'tick')
end

function CheckTimer()
  assert(#elapsed == 1 and elapsed[1] == 'tick', #elapsed)
end

-- A quarter of a second into the next wait: a new interval waits in full from now.
function RestartTimer()
  ticker:SetInterval(0.5)
end

function CheckNotYet()
  assert(#elapsed == 1, #elapsed)
end

function CheckRestarted()
  assert(#elapsed == 2, #elapsed)
  ticker:Stop()
  ticker = nil
  collectgarbage()
end
