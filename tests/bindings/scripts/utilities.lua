-- utilities.lua - the utility classes driven from a scene: addresses and their parameter maps
-- (which keep their address alive), web addresses without a default port, the module functions on
-- addresses, the two stopwatches against the test's virtual clock, the scroll-library switch, and
-- the list of script objects that a node hands out for its children.

function Addresses()
  local file = URL('\\pictures\\bands.png')
  assert(file:GetURLType() == URLType_File)
  assert(URL('anything', URLType_Http):GetURLType() == URLType_Http)
  local page = URL('http://host/dir/page.htm?b=2&a=1')
  assert(page:ToString() == 'http://host/dir/page.htm?a=1&b=2', page:ToString())
  assert(page:ToString(URLParts_Parameters) == 'http://host/dir/page.htm')
  local parameters = page.Parameters
  parameters:AddParameter('a', '3')
  parameters:AddParameter('a', '4')
  assert(page:GetParametersForSWIG():GetParameter('a') == '4')
  local other = URL('x?a=9&c=5').Parameters
  parameters:AppendParameters(other)
  assert(parameters:ToString() == '?a=4&b=2&c=5', parameters:ToString())
  assert(WebURL():GetPort() == 0 and WebURL('http://host/x'):GetPort() == 0)
  local web = WebURL('http://user:secret@host:8080/dir/page')
  assert(web:GetServer() == 'host' and web:GetPort() == 8080 and web:GetPassword() == 'secret')
  assert(web:GetURLType() == URLType_Http, 'a web address has the members of an address')
  local joined = URL_MakeAbsolute(URL('\\dir\\file.xml'), URL('other.png'))
  assert(swig_type(joined) == 'ostrim::URL *' and joined:ToString() == '\\dir\\other.png', joined:ToString())
  assert(URL_GetRelationship(URL('\\a\\b'), URL('\\a\\c')) == URLRelationships_Peer)
  local ok, message = pcall(URL_MakeAbsolute, URL('relative\\a'), URL('b'))
  assert(not ok and message == "URL::MakeAbsolute was passed a relative URL as the 'absolute' parameter.", message)
  -- The map outlives every script reference to its address.
  kept = URL('kept.htm?k=v').Parameters
end

function KeptParameters()
  assert(kept:GetParameter('k') == 'v' and kept:ToString() == '?k=v')
  kept = nil
end

function StartStopwatches()
  watch = ElapsedTimer()
  assert(watch:IsStopped())
  watch:Start()
  tick = SystemTick()
  assert(tick:GetDiff() == '0')
end

-- After half a second.
function StopAndAdvance()
  assert(watch:GetTime() == 0.5, watch:GetTime())
  watch:Advance()
  assert(math.abs(watch:GetTime() - 0.6) < 0.0001, 'a running stopwatch moves on a tenth')
  watch:Stop()
  watch:Advance()
  watch:Advance()
  assert(math.abs(watch:GetTime() - 0.8) < 0.0001, watch:GetTime())
  assert(tick:GetDiff() == '500' and tick:DiffGreaterThan(499) and not tick:DiffGreaterThan(500))
end

-- After another half second, stopped all along.
function ResetAndStart()
  assert(math.abs(watch:GetTime() - 0.8) < 0.0001, 'stopped time does not count')
  watch:Start()
  assert(math.abs(watch:GetTime() - 0.8) < 0.0001 and not watch:IsStopped())
  watch:Reset()
  assert(watch:GetTime() == 0 and watch:GetElapsedTime() == 0 and not watch:IsStopped())
  assert(tick:GetDiffAndTakeDown() == '1000' and tick:GetDiff() == '0')
  assert(tonumber(SystemTick_GetTick()) > 0)
end

function ScrollSwitch()
  local wrap = QuenroScrollWrap_Instance()
  assert(wrap == QuenroScrollWrap_Instance() and swig_type(wrap) == 'QuenroScrollWrap *')
  assert(wrap:IsApplyQuenroScroll() == false)
end

function ChildLists()
  local children = _root.Nodes
  assert(swig_type(children) == 'std::vector<ostrim::SwigScriptObject > *')
  assert(children:size() == _root:GetLuaNodes():size() and children:size() > 2)
  assert(children:max_size() == 357913941 and not children:empty())
  local first = children[0]
  assert(first == children:front() and children[children:size() - 1] == children:back())
  local ok, message = pcall(function() return children[children:size()] end)
  assert(not ok and message:find('SWIG_IndexError:in vector::__getitem__()', 1, true), message)
  ok, message = pcall(function() children[-1] = first end)
  assert(not ok and message:find('SWIG_IndexError:in vector::__setitem__()', 1, true), message)
  children[0] = nil
  assert(children[0] == nil and _root.Nodes[0] == first, 'the list is a copy')
  children:clear()
  children:pop_back()
  assert(children:empty() and children:front() == nil and children:back() == nil)
  children:push_back(first)
  assert(children:size() == 1 and children[0] == first)
  ok, message = pcall(children.push_back, children, 7)
  assert(not ok and message == 7, tostring(message))
end
