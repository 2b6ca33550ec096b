-- common.lua - what the family scripts share, run by their behaviour before them: the scene's name
-- index, and a check that a call fails with the expected error.

space = _root.Namespace

function fails(expected, f, ...)
  local ok, message = pcall(f, ...)
  assert(not ok and message == expected, tostring(message))
end
