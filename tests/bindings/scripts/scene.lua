-- scene.lua - the scene-graph classes driven from a scene: names looked up, registered and removed,
-- type tests, node state and property objects, child lists, clips and components with their
-- library characters, sounds, behaviours, and objects made by the script attached to the tree.

function Names()
  local badge = space:FindName('badge')
  assert(swig_type(badge) == 'tessel7::Component *', 'a name finds its object as its own class')
  assert(space:FindName('nothing') == nil)
  assert(badge:TypeOf('Node') and badge:TypeOf('Component') and not badge:TypeOf(''))
  extra = Group()
  assert(_root:Attach(extra))
  assert(space:RegisterName('spare', extra) and not space:RegisterName('spare', badge))
  assert(space:FindName('spare') == extra)
  assert(not space:UnregisterName('spare', badge) and space:FindName('spare') == extra)
  assert(space:UnregisterName('spare', extra) and space:FindName('spare') == nil)
  assert(swig_type(this) == 'tessel7::Behavior *' and this:TypeOf('Behavior'))
end

function NodeState()
  local sprite = space:FindName('sprite')
  local group = space:FindName('group')
  assert(sprite.Type == 'GLESSprite2D' and sprite.InstanceName == 'sprite' and sprite:GetInstanceName() == 'sprite')
  assert(sprite._parent:TypeOf('Scene') and sprite:GetMovieClip():TypeOf('Scene') and sprite:GetMovie() ~= nil)
  assert(sprite.Namespace ~= nil)
  sprite.Tag = {answer = 42}
  assert(sprite.Tag.answer == 42)
  sprite:SetTag(nil)
  assert(sprite:GetTag() == nil)
  sprite._visible = false
  assert(not sprite:GetVisible())
  sprite._visible = true
  sprite.Position.x = 3
  group.Position = sprite.Position
  sprite.Position.x = 7
  assert(group.Position.x == 3, 'assigning a property object copies its value')
  sprite.FocusUpName = 'group'
  assert(sprite:GetFocusUpName() == 'group' and sprite.FocusDownName == '')
  assert(sprite:DumpData() == sprite:DumpData(0))
  fails("No matching function for overloaded 'Node_DumpData'", sprite.DumpData, sprite, 1, 2)
  fails('\\Scripts\\scene.lua:40: Attempt to set immutable variable: _parent', function() sprite._parent = group end)
  fails("\\Scripts\\scene.lua:42: Invalid argument 2 to 'Position' of Group 'group' (Vector3Property expected, got "
          .. 'FixedProperty)', function() group.Position = sprite.Opacity end)
  fails('Invalid argument 1 (Asset expected, got Vector3)', sprite.GetVisible, Vector3())
  local children = group.Nodes
  assert(children:size() == 2 and swig_type(children[0]) == 'tessel7::GLESSprite2D *')
  assert(group:MoveAssetToEnd(children[0]) and group.Nodes[1] == children[0])
  assert(group:MoveAssetToBeginning(children[0]) and group.Nodes[0] == children[0])
end

function ClipsAndComponents()
  local badge = space:FindName('badge')
  local clip = badge:GetComponentClip()
  assert(swig_type(clip) == 'tessel7::ComponentClip *' and clip == badge:GetComponentClip())
  badge:stop()
  assert(not clip.IsPlaying and not clip:GetPlaying())
  badge:play()
  assert(clip.IsPlaying)
  clip.Frame = 7
  assert(clip.Frame == 7 and clip:GetCurrentFrame() == 7)
  clip:SetCurrentFrame(0)
  assert(clip.Nodes:size() == 1 and clip.Nodes[0].InstanceName == 'label')
  assert(badge:SetComponentClipCharacter('other') and space:FindName('otherLabel') ~= nil)
  assert(space:FindName('label') == nil)
  assert(badge:SetComponentClipCharacter('main', 'badge') and space:FindName('label') ~= nil)
  fails("No matching function for overloaded 'Component_SetComponentClipCharacter'",
      badge.SetComponentClipCharacter, badge)
  -- A component without a character has no clip to play.
  local bare = Component()
  assert(bare:GetComponentClip() == nil)
  bare:play()
  bare:stop()
  assert(swig_type(ComponentClip()) == 'tessel7::ComponentClip *' and swig_type(MovieClip()) == 'tessel7::MovieClip *')
  assert(Behavior():TypeOf('Behavior') and SceneGraphObject():HasFocus() == false)
end

function Sounds()
  local sound = space:FindName('sound')
  assert(swig_type(sound) == 'tessel7::Sound *')
  assert(sound:Play() == false and sound:Stop() == false, 'no sound was opened')
  local chime = space:FindName('chime')
  assert(chime:Play() and chime:Stop(), 'an opened sound plays, and stops every sound')
  assert(not sound:Pause() and not sound:IsPlaying() and not sound:IsPaused() and not sound:IsStopped())
  assert(sound.Position == nil and sound.InstanceName == 'sound', 'a sound is an asset to scripts')
  local loud = FixedProperty()
  loud.value = 0.5
  sound.Volume = loud
  assert(sound.Volume.value == 0.5)
end

function Collect()
  assert(_root:Detach(extra))
  extra = nil
  collectgarbage()
  collectgarbage()
end

-- A node that the script made and still owns goes when collected, attached or not, and leaves its
-- parent behind it whole.
function DropAttached()
  local dropped = GLESSprite2D()
  assert(_root:Attach(dropped))
  local count = _root.Nodes:size()
  dropped = nil
  collectgarbage()
  collectgarbage()
  assert(_root.Nodes:size() == count - 1, 'a collected node leaves its parent')
end
