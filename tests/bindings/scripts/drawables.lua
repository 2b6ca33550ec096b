-- drawables.lua - the drawing classes driven from a scene: a text node's settings and highlight,
-- textures handed to sprites and texture stages as pictures, shared textures and paths, a mask's
-- rectangle, the cameras' view properties, a window sprite without its window, a library and a
-- group drawn through its framebuffer object.

function Texts()
  local text = space:FindName('text')
  assert(swig_type(text) == 'tessel7::GLESText *' and text.String == 'Hello')
  text.String = 'Hello'
  local first, second = text.Color, text:GetColor()
  assert(swig_type(first) == 'tessel7::Color *' and first ~= second, 'every read is a new colour')
  text.Color = Color(255, 0, 0)
  text.FontSize = 40000
  assert(text.FontSize == 40000, 'numbers stay whole')
  text:SetFontSize(12)
  text.HorizontalAlignment = Alignment_Right
  text.VerticalAlignment = Alignment_Bottom
  assert(text:GetHorizontalAlignment() == Alignment_Right and text.VerticalAlignment == Alignment_Bottom)
  text.Bold, text.Italic, text.MultiLine, text.URLHighlight = true, 1, false, true
  assert(text:GetBold() and text.Italic and not text:GetMultiLine() and text.URLHighlight)
  text.HLRegex = '[0-9]+'
  text.HLBackgroundColorEnable = true
  text.HLColor = Color(0, 0, 255)
  assert(text:GetHLRegex() == '[0-9]+' and text.HLBackgroundColorEnable)
  text:SetMatchData(nil)
  text:ClearHighlightData()
  assert(text.HLRegex == '')
  text.Size.width = 120.5
  assert(text.Size.width == 120.5)
  text.OnURLPress:connect(function() end)
  fails('\\Scripts\\drawables.lua:31: Attempt to set immutable variable: OnURLRelease', function() text.OnURLRelease = nil end)
  assert(Alignment == nil and LinkType == nil and LinkType_EMAIL == 3)
end

function Sprites()
  local sprite = space:FindName('sprite')
  local picture = Image()
  assert(picture:LoadFile('\\pictures\\bands.png'))
  assert(sprite:SetTexture(picture) and sprite:IsTextureSet())
  sprite:ClearTexture()
  assert(not sprite:IsTextureSet())
  shared = picture:GetTexture()
  assert(swig_type(shared) == 'boost::shared_ptr< TextureResource > *')
  assert(sprite:SetTexture(shared) == true)
  shared, picture = nil, nil
  collectgarbage()
  collectgarbage()
  assert(sprite:IsTextureSet(), 'the sprite holds the texture itself')
  local loose = GLESSprite2D()
  fails("Invalid argument 2 to 'SetTexture' of a GLESSprite2D (string expected, got Vector3)", loose.SetTexture, loose,
        Vector3())
  fails("No matching function for overloaded 'GLESSprite2D_SetTexture'", sprite.SetTexture, sprite)
  sprite.MultiSampling = true
  sprite.Color = Color(0, 255, 0, 128)
  local uv = RectFProperty(RectF(0, 0, 0.5, 0.5))
  sprite.TextureCoords = uv
  assert(sprite.TextureCoords.width == 0.5 and sprite.TextureCoords ~= uv)
  local offset = FixedProperty()
  offset.value = 2
  sprite.OverDrawingOffset = offset
  assert(sprite.OverDrawingOffset.value == 2)
  local stage = GLESTexture()
  assert(stage:SetTexture(Image()) == false, 'an empty picture makes no texture')
  fails("Invalid argument 2 to 'SetTexture' of a GLESTexture (SPTextureResource expected, got string)", stage.SetTexture, stage,
        '\\pictures\\bands.png')
  fails("Invalid argument 2 to 'SetTexture' of a GLESTexture (SPTextureResource expected, got nil)", stage.SetTexture,
        stage, nil)
  fails("No matching function for overloaded 'GLESTexture_SetTexture'", stage.SetTexture, stage, 1, 2)
  stage.TextureCoords = uv
  assert(stage.TextureCoords.height == 0.5)
end

function SpritesFromPathsAndLibraries()
  local inner = space:FindName('inner')
  assert(inner:SetTexture('\\pictures\\bands.png') == true)
  local caption = GLESSprite2D()
  assert(_root:Attach(caption))
  assert(caption:SetTextureRef('picture') == true and caption:IsTextureSet())
  assert(caption:SetTextureRef('badge') == false, 'a component is no texture')
  assert(caption:SetTextureRef('nothing') == false)
  assert(_root:Detach(caption))
end

function Masks()
  local mask = space:FindName('mask')
  mask.Rectangle = RectFProperty(RectF(1, 2, 30, 40))
  assert(mask.Rectangle.x == 1 and mask.Rectangle.height == 40)
  mask.MovingByPosition = true
  assert(mask:GetMovingByPosition())
end

function Cameras()
  local flat, deep = space:FindName('flat'), space:FindName('deep')
  assert(swig_type(flat) == 'tessel7::GLESOrthographicCamera *')
  assert(swig_type(deep) == 'tessel7::GLESPerspectiveCamera *')
  local bottom = FixedProperty()
  bottom.value = -120
  flat.ViewButtom = bottom
  assert(flat.ViewButtom.value == -120 and flat.ViewBottom == nil)
  flat.Viewport.width = 240
  deep.CameraPosition.z = 50
  deep.ViewAngle.value = 45
  assert(deep.CameraPosition.z == 50 and deep.ViewAngle.value == 45 and deep.UpVector ~= nil)
  assert(GLESBaseCamera == nil, 'only the two kinds are made')
end

function WindowSprites()
  local edit = CWindowSprite()
  edit:EnableAutoPopupSIP(true)
  edit:EnableAutoHideSIP(false)
  assert(edit:IsCutEnable() == edit:IsCopyEnable() and edit:IsClearEnable() == edit:IsCopyEnable())
  assert(edit:IsUnDoEnable() == false and edit:QueryInputPanelState() == false)
  local a, b = edit:GetDLLChildHWND(), edit:GetDLLChildHWND()
  assert(swig_type(a) == 'HWND *' and not rawequal(a, b), 'a new box every call')
  edit.WindowText = 'typed'
  assert(edit:GetWindowText() == 'typed')
  assert(edit.Style == 0 and edit:GetStyle() == 0)
  edit:SetWindowSize(100.5, 50)
  fails('\\Scripts\\drawables.lua:119: Attempt to set immutable variable: OnTextChanged', function() edit.OnTextChanged = nil end)
end

function LibrariesAndGroups()
  assert(swig_type(Library()) == 'tessel7::Library *')
  local group = space:FindName('group')
  assert(group.FBO == false)
  group.FBO = true
  assert(group:GetFBO())
  group:SetFBO(false)
  assert(not group.FBO)
  collectgarbage()
end
