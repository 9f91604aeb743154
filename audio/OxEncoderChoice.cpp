/*
 * Keeps a dialog's encoder, mode, channel, rate and format controls consistent with what the
 * selected encoder offers. LoadFormats fetches that encoder's formats into m_allFormats; Update
 * then runs Pass twice, which rebuilds the buttons, the rates and the format list from them, and
 * Colour marks what is still unchosen. Row i of the format box belongs to m_shownFormats[i], a
 * pointer into m_allFormats, and row i of the encoder box to m_encoders[i], so a box and its list
 * have to change together.
 */
#include "OxEncoderChoice.h"

#include "OxTextPalettes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <set>

namespace {

// Checks the first enabled button after a checked one that is disabled,
// round the cycle; of one enabled button alone with none checked, that one.
void PassCheck(const std::vector<QRadioButton*>& cycle)
{
    const auto checked = std::find_if(cycle.begin(), cycle.end(), [](QRadioButton* b) { return b->isChecked(); });
    if (checked != cycle.end()) {
        if ((*checked)->isEnabled())
            return;
        // With ABR checked but disabled, at is 2, so the search tries index 0 (VBR) and then 1
        // (CBR). If none is enabled, the check stays where it is.
        const size_t at = size_t(checked - cycle.begin());
        for (size_t step = 1; step < cycle.size(); ++step) {
            QRadioButton* next = cycle[(at + step) % cycle.size()];
            if (next->isEnabled()) {
                next->setChecked(true);
                return;
            }
        }
        return;
    }
    std::vector<QRadioButton*> enabled;
    std::copy_if(cycle.begin(), cycle.end(), std::back_inserter(enabled), [](QRadioButton* b) { return b->isEnabled(); });
    if (enabled.size() == 1)
        enabled.front()->setChecked(true);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("OxEncoderChoice", text);
}

} // namespace

// Pass finds a format by comparing descriptions for equality, so these texts select something only
// while an encoder describes a format in exactly the same words.
const char* const OxEncoderChoice::DefaultLameFormat = "LAME encoder: VBR quality 4 (default)";
const char* const OxEncoderChoice::DefaultAacFormat = "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)";

OxEncoderChoice::OxEncoderChoice(const Controls& controls, QList<audio_lib::Ptr> encoders,
                                 const QPalette& dialogPalette)
    : m_c(controls)
    , m_encoders(std::move(encoders))
    , m_warningPalette(OxTextPalettes::Warning())
    , m_normalPalette(OxTextPalettes::Normal(dialogPalette))
{
}

OxEncoderChoice::~OxEncoderChoice() = default;

bool OxEncoderChoice::HasMP3Encoder() const
{
    return std::any_of(m_encoders.begin(), m_encoders.end(),
                       [](const audio_lib::Ptr& e) { return e->GetFileType() == QLatin1String("mp3"); });
}

bool OxEncoderChoice::FillEncoders(const QString& storedName, QString& defaultFormat)
{
    m_bRefreshing = true;
    const bool hasMP3 = HasMP3Encoder();
    int lame = -1;
    int mp3 = -1;
    int aac = -1;
    for (int i = 0; i < m_encoders.size(); ++i) {
        const QString name = m_encoders[i]->GetCodecName();
        // Rows are appended in the order of m_encoders, so the box must be empty beforehand for
        // its index to serve as an index into the list.
        m_c.encoder->addItem(name);
        // The last LAME encoder wins, but the first of the other MP3 encoders and the first AAC
        // one.
        if (hasMP3 && name.contains(QLatin1String("LAME")))
            lame = i;
        else if (mp3 < 0 && name.contains(QLatin1String("MP3")))
            mp3 = i;
        else if (aac < 0 && name.contains(QLatin1String("AAC")))
            aac = i;
    }
    defaultFormat = lame >= 0 ? DefaultLameFormat : aac >= 0 ? DefaultAacFormat : "";
    int selected = m_c.encoder->findText(storedName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The first index that is not -1 sticks: an unknown storedName with lame -1, mp3 2 and aac 0
    // selects 2.
    for (int fallback : {lame, mp3, aac})
        if (selected < 0)
            selected = fallback;
    if (selected >= 0)
        m_c.encoder->setCurrentIndex(selected);
    m_bRefreshing = false;
    return selected >= 0;
}

void OxEncoderChoice::LoadFormats(int index)
{
    if (index < 0 || index >= m_encoders.size())
        return;
    m_c.format->clear();
    // The shown pointers go first, because clearing m_allFormats destroys what they point to.
    m_shownFormats.clear();
    m_allFormats.clear();
    for (int i = 0;; ++i) {
        std::unique_ptr<supported_format> format(m_encoders[index]->getSupportedFormat(i));
        if (!format)
            break;
        m_allFormats.push_back(std::move(format));
    }
    Update();
}

void OxEncoderChoice::Update()
{
    Update(QString(), 0, 0, false);
}

void OxEncoderChoice::Update(QString formatText, int channelWish, int rateWish, bool wish24Bit)
{
    if (!m_bRefreshing) {
        m_bRefreshing = true;
        // The second pass starts from the buttons, rate and format the first chose.
        for (int pass = 0; pass < 2; ++pass)
            Pass(formatText, channelWish, rateWish, wish24Bit);
        m_bRefreshing = false;
    }
    Colour();
}

void OxEncoderChoice::SelectRate(int rate)
{
    m_c.rate->setCurrentIndex(m_c.rate->findData(rate));
}

void OxEncoderChoice::ClearRate()
{
    m_c.rate->setCurrentIndex(-1);
}

void OxEncoderChoice::Pass(QString& formatText, int channelWish, int rateWish, bool wish24Bit)
{
    // Written back through the reference, so the second pass still looks for this text even if the
    // first found no match and left the box without a selection.
    if (formatText.isEmpty())
        formatText = m_c.format->currentText();
    m_c.format->clear();
    m_shownFormats.clear();
    // Read before the box is cleared, which would lose it; a selected rate goes before the wish.
    const int wantedRate = m_c.rate->currentIndex() >= 0 ? m_c.rate->currentData().toInt() : rateWish;
    m_c.rate->clear();

    // Availability is judged from m_allFormats rather than from the filtered list, so modes and
    // channels outside the present choice stay reachable. A disabled button keeps its check until
    // PassCheck moves it.
    for (QRadioButton* button : {m_c.vbr, m_c.cbr, m_c.abr, m_c.mono, m_c.stereo})
        button->setEnabled(false);
    if (m_c.bits24)
        m_c.bits24->setEnabled(false);
    for (const auto& format : m_allFormats) {
        if (format->mode == bitrate_mode_vbr)
            m_c.vbr->setEnabled(true);
        else if (format->mode == bitrate_mode_cbr)
            m_c.cbr->setEnabled(true);
        else if (format->mode == bitrate_mode_abr)
            m_c.abr->setEnabled(true);
        if (format->channels == 0 || format->channels == 1)
            m_c.mono->setEnabled(true);
        if ((format->channels == 0 || format->channels == 2) && m_bStereoAllowed)
            m_c.stereo->setEnabled(true);
        if (m_c.bits24 && format->accepts24Bit && m_b24BitAllowed)
            m_c.bits24->setEnabled(true);
    }
    if (m_c.bits24 && !m_c.bits24->isEnabled())
        m_c.bits24->setChecked(false);
    PassCheck({m_c.vbr, m_c.cbr, m_c.abr});
    PassCheck({m_c.mono, m_c.stereo});

    const int channels = m_c.stereo->isChecked() ? 2 : m_c.mono->isChecked() ? 1 : channelWish;
    const int mode = m_c.vbr->isChecked()   ? bitrate_mode_vbr
                     : m_c.cbr->isChecked() ? bitrate_mode_cbr
                     : m_c.abr->isChecked() ? bitrate_mode_abr
                                            : 0;
    const auto channelsFit = [channels](const supported_format& f) {
        return f.channels == channels || f.channels == 0 || channels == 0;
    };

    // The set drops duplicates and sorts ascending, so 0, the default, comes first. The box
    // selects the first row added to it by itself, and that rate stands unless a wanted one
    // replaces it.
    std::set<int> rates;
    for (const auto& format : m_allFormats)
        if (channelsFit(*format) && (mode != bitrate_mode_cbr || format->mode == bitrate_mode_cbr))
            rates.insert(format->sampleRate);
    for (int rate : rates)
        m_c.rate->addItem(rate == 0 ? tr("(default)") : tr("%1 Hz").arg(rate), rate);
    // A wanted rate that is not listed makes findData return -1 and deselects: wanting 48000 from
    // 0 and 44100 leaves no row selected, Rate() returns 0 and the rate no longer narrows the
    // formats.
    if (wantedRate > 0)
        SelectRate(wantedRate);
    const int rate = Rate();

    int match = -1;
    for (const auto& format : m_allFormats) {
        const bool rateFits = format->sampleRate == rate || format->sampleRate == 0 || rate == 0;
        if (!channelsFit(*format) || !rateFits || (mode != 0 && format->mode != mode))
            continue;
        m_c.format->addItem(format->description);
        m_shownFormats.push_back(format.get());
        if (format->description == formatText)
            match = int(m_shownFormats.size()) - 1;
    }
    // Needed for -1 too, to undo the selection the box made when its first row was added.
    m_c.format->setCurrentIndex(match);
    if (match < 0)
        return;
    const supported_format& format = *m_shownFormats[size_t(match)];
    // The match settles what was still open: with no mode checked, a matched CBR format checks CBR
    // here, and the second pass then lists CBR formats only.
    if (format.mode == bitrate_mode_abr)
        m_c.abr->setChecked(true);
    else if (format.mode == bitrate_mode_cbr)
        m_c.cbr->setChecked(true);
    else if (format.mode == bitrate_mode_vbr)
        m_c.vbr->setChecked(true);
    // A format with channel count 0 fits both buttons, so the wish decides: channelWish 2 checks
    // stereo, or mono where stereo is not allowed.
    if (format.channels == 1 || channelWish == 1 || !m_bStereoAllowed)
        m_c.mono->setChecked(true);
    if (m_bStereoAllowed && (format.channels == 2 || channelWish == 2))
        m_c.stereo->setChecked(true);
    const int formatRate = format.sampleRate != 0 ? format.sampleRate : rateWish;
    if (formatRate > 0)
        SelectRate(formatRate);
    if (m_c.bits24 && !format.accepts24Bit)
        m_c.bits24->setChecked(false);
    else if (m_c.bits24 && wish24Bit)
        m_c.bits24->setChecked(true);
}

void OxEncoderChoice::Colour()
{
    const auto mark = [this](QWidget* widget, bool missing) {
        widget->setPalette(missing ? m_warningPalette : m_normalPalette);
    };
    const bool noMode = !m_c.vbr->isChecked() && !m_c.cbr->isChecked() && !m_c.abr->isChecked();
    const bool noChannels = Channels() == 0;
    mark(m_c.encoderLabel, m_c.encoder->currentIndex() < 0);
    for (QWidget* button : {m_c.vbr, m_c.cbr, m_c.abr})
        mark(button, noMode);
    // Tests the row rather than Rate(), since "(default)" is a valid choice whose rate is 0.
    mark(m_c.rateLabel, m_c.rate->currentIndex() < 0);
    for (QWidget* button : {m_c.mono, m_c.stereo})
        mark(button, noChannels);
    mark(m_c.formatLabel, m_c.format->currentIndex() < 0);
}

bool OxEncoderChoice::Complete() const
{
    return CurrentFormat() && (m_c.vbr->isChecked() || m_c.cbr->isChecked() || m_c.abr->isChecked())
        && Channels() != 0;
}

audio_lib::Ptr OxEncoderChoice::CurrentEncoder() const
{
    const int index = m_c.encoder->currentIndex();
    return index >= 0 && index < m_encoders.size() ? m_encoders[index] : audio_lib::Ptr();
}

const supported_format* OxEncoderChoice::CurrentFormat() const
{
    const int index = m_c.format->currentIndex();
    // The format is owned by m_allFormats, so the pointer must not be kept past the next
    // LoadFormats.
    return index >= 0 && size_t(index) < m_shownFormats.size() ? m_shownFormats[size_t(index)] : nullptr;
}

int OxEncoderChoice::Channels() const
{
    return m_c.stereo->isChecked() ? 2 : m_c.mono->isChecked() ? 1 : 0;
}

int OxEncoderChoice::Rate() const
{
    return m_c.rate->currentIndex() >= 0 ? m_c.rate->currentData().toInt() : 0;
}
