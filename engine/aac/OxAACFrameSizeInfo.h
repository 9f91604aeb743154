// OxAACFrameSizeInfo: the stream format of an AAC source or of AAC silence.
//
// It holds its own copy of the stream's OxMPEG4AudioConfig; writers are
// handed a pointer to a configuration, so that copy (or one the writer's
// owner keeps) must outlive them. Sources of one document must agree on the
// configuration (see OxAACRepackInfoPtrList::IsCompatibleFragment), not on
// the format string, which is empty.
#pragma once

#include "OxFrameSizeInfo.h"
#include "oxlibavlib.h"

#include <boost/shared_ptr.hpp>

class OxAACFrameSizeInfo : public OxFrameSizeInfo
{
public:
    explicit OxAACFrameSizeInfo(const OxMPEG4AudioConfig& config);

    int GetSamplesPerFrame() override;
    int GetSampleRate() override;
    int GetChannels() override;
    QString AdditionalFormatString() override;
    // The object type + 10.
    int GetFormatType() override;
    // The sample rate.
    int GetSampleRateCode() override;
    // The channel count.
    int GetChannelModeCode() override;
    virtual boost::shared_ptr<OxAACFrameSizeInfo> Clone();
    virtual OxMPEG4AudioConfig* GetAACType();

    // SBR or PS signalled: such a document is kept as "m4a".
    bool HasSbrOrPs() const;
    // HE-AAC as the loader warns of it: object type 2 or 5 with SBR or PS.
    bool IsHEAAC() const;

private:
    OxMPEG4AudioConfig m_config;
};
