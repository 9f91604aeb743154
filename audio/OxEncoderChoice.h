// OxEncoderChoice: the choice of an encoder and of one of its output
// formats, spread over a dialog's controls.
//
// The controls narrow one another down. The mode buttons (VBR, CBR, ABR)
// and the channel buttons (mono, stereo) are enabled by what the encoder's
// formats offer; a checked button that becomes disabled passes its check on
// to the next enabled one (VBR, CBR, ABR round), and of one enabled button
// alone that one is checked. The rates listed are those of the formats with
// the chosen channels (only CBR formats' while CBR is checked; 0 reads
// "(default)": the input's rate); the formats listed are those with the
// chosen mode, channels and rate. A refresh runs twice, the second pass
// starting from what the first chose, and then marks each missing choice in
// red. The conversion dialog and the recording dialog share it; only the
// recording dialog has a 24-bit check box and a device that may lack stereo.
#pragma once

#include "audio_lib.h"

#include <QList>
#include <QPalette>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

class OxEncoderChoice
{
public:
    struct Controls
    {
        QComboBox* encoder;
        QLabel* encoderLabel;
        QRadioButton* vbr;
        QRadioButton* cbr;
        QRadioButton* abr;
        QRadioButton* mono;
        QRadioButton* stereo;
        QComboBox* rate;
        QLabel* rateLabel;
        QComboBox* format;
        QLabel* formatLabel;
        QCheckBox* bits24; // may be null
    };

    // The default formats of the two kinds of encoder.
    static const char* const DefaultLameFormat;
    static const char* const DefaultAacFormat;

    // Takes the encoders in the order they are offered; the palettes come
    // from the dialog's own.
    OxEncoderChoice(const Controls& controls, QList<audio_lib::Ptr> encoders, const QPalette& dialogPalette);
    ~OxEncoderChoice();
    OxEncoderChoice(const OxEncoderChoice&) = delete;
    OxEncoderChoice& operator=(const OxEncoderChoice&) = delete;

    const QList<audio_lib::Ptr>& Encoders() const { return m_encoders; }
    // Some encoder writes MP3 (a LAME encoder is there).
    bool HasMP3Encoder() const;
    // Lists the encoders and selects the one named storedName, else the
    // LAME encoder, another MP3 encoder, the AAC encoder; defaultFormat
    // becomes the default format text of the kind found (empty without).
    // False when there is none to select.
    bool FillEncoders(const QString& storedName, QString& defaultFormat);
    // The formats of the encoder at index, and a plain refresh.
    void LoadFormats(int index);
    // The refresh: the format described by formatText (the current one when
    // empty), with the wishes for channels, rate and 24-bit input (0 or
    // false for none). During a refresh only the colours change.
    void Update(QString formatText, int channelWish, int rateWish, bool wish24Bit);
    // A refresh without wishes.
    void Update();
    // The device can record stereo (the recording dialog's device).
    void SetStereoAllowed(bool allowed) { m_bStereoAllowed = allowed; }
    void Set24BitAllowed(bool allowed) { m_b24BitAllowed = allowed; }
    // Set while a refresh or the filling runs: the controls' handlers then
    // leave the refresh alone.
    bool Refreshing() const { return m_bRefreshing; }
    // A format, a mode and channels are chosen.
    bool Complete() const;
    // The selected encoder and the format shown selected; null when none.
    audio_lib::Ptr CurrentEncoder() const;
    const supported_format* CurrentFormat() const;
    // The chosen channel count: 1, 2, or 0 when none is checked.
    int Channels() const;
    // The selected rate; 0 for none or "(default)".
    int Rate() const;
    // Unselects the rate, so that the next refresh starts from the first.
    void ClearRate();

private:
    void Pass(QString& formatText, int channelWish, int rateWish, bool wish24Bit);
    void SelectRate(int rate);
    void Colour();

    Controls m_c;
    QList<audio_lib::Ptr> m_encoders;
    std::vector<std::unique_ptr<supported_format>> m_allFormats;
    std::vector<const supported_format*> m_shownFormats;
    QPalette m_warningPalette;
    QPalette m_normalPalette;
    bool m_bRefreshing = false;
    bool m_bStereoAllowed = true;
    bool m_b24BitAllowed = false;
};
