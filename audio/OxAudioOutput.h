// OxAudioOutput: the output device of playback, a QAudioOutput with no
// behaviour of its own.
#pragma once

#include <QAudioOutput>

class OxAudioOutput : public QAudioOutput
{
public:
    using QAudioOutput::QAudioOutput;
};
