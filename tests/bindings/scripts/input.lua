-- input.lua - the input, selection and locale classes driven from a scene: the movie's keyboard and
-- pointer as the globals "Keyboard" and "Mouse", key records, the constant scopes, the focus owner
-- "Selection" with the most-derived class of what holds the focus, and languages linked into the
-- movie's locale while the script holds them.

function ConnectInput()
  keys, buttons = {}, {}
  Keyboard.onKeyDown:connect(function(key)
    keys[#keys + 1] = key.Code .. ':' .. key.Char .. ':' .. tostring(key.Repeat)
  end)
  Mouse.onDown:connect(function(state) buttons[#buttons + 1] = state .. '@' .. Mouse.x .. ',' .. Mouse:GetY() end)
  local key = Key()
  assert(key.Code == 0 and key.Char == '' and key.Repeat == false)
  key.Char = 65
  key.Code = KeyCode_SwipeLeft
  assert(key.Char == '65' and key.Code == 230)
  fails('\\Scripts\\input.lua:17: Attempt to set immutable variable: x', function() Mouse.x = 1 end)
  fails('\\Scripts\\input.lua:18: Attempt to set immutable variable: onKeyUp', function() Keyboard.onKeyUp = nil end)
  for _, scope in ipairs({'KeyboardEvent', 'KeyCode', 'MouseButtonEvent', 'MouseButton'}) do
    assert(_G[scope] == nil, scope .. ' is a scope of constants only')
  end
  assert(KeyboardEvent_Up == 2 and KeyCode_Seperator == 108 and MouseButtonEvent_DoubleClick ~= nil)
  assert(MouseButton_Left ~= nil and MouseButton_Right ~= MouseButton_Left)
end

function CheckInput()
  assert(#keys == 1 and keys[1] == '13:x:true', tostring(keys[1]))
  assert(#buttons == 1 and buttons[1] == '1@12,34', tostring(buttons[1]))
end

function Focus()
  local sprite = space:FindName('sprite')
  changes = 0
  Selection.onFocusChange:connect(function() changes = changes + 1 end)
  sprite.Focusable = true
  assert(Selection:Focus(sprite) and sprite:HasFocus())
  assert(Selection:GetFocus() == sprite and swig_type(Selection:GetFocus()) == 'tessel7::GLESSprite2D *')
  local before = changes
  assert(Selection:Focus(sprite) and changes == before, 'focusing the focused node fires nothing')
  fails("Invalid argument 2 to 'Focus' (Node expected, got Vector3)", Selection.Focus, Selection, Vector3())
end

-- Focus resting on an object that is no node comes back as what it is.
function CheckObjectFocus()
  local focused = Selection:GetFocus()
  assert(swig_type(focused) == 'tessel7::SceneGraphObject *' and focused:HasFocus(), swig_type(focused))
  assert(focused.Position == nil and focused.Focusable == nil, 'no node members on it')
end

function ConnectGestures()
  gestures = {}
  space:FindName('sprite').onQuenroGesture:connect(function(message, handled)
    local first, again = message.msg, message.msg
    assert(swig_type(first) == 'UINT *' and not rawequal(first, again) and swig_equals(first, again))
    if saved then
      -- Boxes outlive their record and copy a word into another one.
      message.lParam = saved
      gestures[#gestures + 1] = swig_equals(message.lParam, saved)
    else
      saved = message.lParam
    end
    local ok, problem = pcall(function() message.wParam = message.lParam end)
    assert(not ok and problem == "\\Scripts\\input.lua:62: Invalid argument 2 to 'wParam' of WMMessage (WPARAM * expected, "
           .. 'got LPARAM *)', problem)
    ok, problem = pcall(function() message.hWnd = nil end)
    assert(not ok and problem == "\\Scripts\\input.lua:65: Invalid argument 2 to 'hWnd' of WMMessage (HWND * expected, got "
           .. 'nil)', problem)
    handled.value = true
  end)
end

function Languages()
  held = Language_Create('\\strings\\extra.xml')
  assert(Locale:GetString('extra') == 'extra', 'an id that no table holds is its own text')
  assert(Locale:Link(held) and Locale:Link(held))
  assert(Locale:GetString('extra') == 'Extra')
  assert(Locale:Link(nil) == false)
  second = shared_ptrLanguage(held:__deref__())
  assert(second:__deref__() == held:__deref__())
  fails("No matching function for overloaded 'new_shared_ptrLanguage'", shared_ptrLanguage, held, held)
  held = nil
  collectgarbage()
  collectgarbage()
  assert(Locale:GetString('extra') == 'Extra', 'the second holder shares the first one\'s owner')
  second = nil
  collectgarbage()
  collectgarbage()
  assert(Locale:GetString('extra') == 'extra', 'the locale holds its languages weakly')
end

function Collect()
  saved = nil
  collectgarbage()
end

function CheckGestures()
  assert(#gestures == 1 and gestures[1] == true, #gestures)
end
