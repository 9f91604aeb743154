// Forward declarations and shared-pointer names of the frame engine.
#pragma once

#include <boost/shared_ptr.hpp>

class OxAudioFile;
class OxFrameRepacker;
class OxOpaqueAudioFileInfo;
class OxFrameSizeInfo;
class OxRepackInfo;
class OxRepackInfoPtrList;
class OxAudioFragmentList;
class OxFrameListIterator;
class OxAudioListFileIO;

using OxAudioFilePtr = boost::shared_ptr<OxAudioFile>;
using OxFrameRepackerPtr = boost::shared_ptr<OxFrameRepacker>;
using OxOpaqueAudioFileInfoPtr = boost::shared_ptr<OxOpaqueAudioFileInfo>;
using OxFrameSizeInfoPtr = boost::shared_ptr<OxFrameSizeInfo>;
using OxRepackInfoPtr = boost::shared_ptr<OxRepackInfo>;
using OxRepackInfoPtrListPtr = boost::shared_ptr<OxRepackInfoPtrList>;
using OxAudioFragmentListPtr = boost::shared_ptr<OxAudioFragmentList>;
using OxFrameListIteratorPtr = boost::shared_ptr<OxFrameListIterator>;

// The kind of fragment asked of GetAudioFragment; no family looks at it.
enum OxFragmentType { OxFragmentNormal = 0 };
