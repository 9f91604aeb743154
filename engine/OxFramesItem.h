// Empty base of the MP3 family's per-frame working record.
#pragma once

class OxFramesItem
{
};
