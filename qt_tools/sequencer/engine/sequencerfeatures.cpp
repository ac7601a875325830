// sequencerfeatures.cpp - the feature table.
#include "sequencerfeatures.h"

const QMap<quint32, SequencerFeature> sequencerFeatures = {
    {SequencerFeatureId::Exposure, {QStringLiteral("Exposure"), 8}},
    {SequencerFeatureId::Gain, {QStringLiteral("Gain"), 16}},
    {SequencerFeatureId::AoiOffsetX, {QStringLiteral("AOI Offset X"), 4}},
    {SequencerFeatureId::AoiOffsetY, {QStringLiteral("AOI Offset Y"), 4}},
    {SequencerFeatureId::Flash, {QStringLiteral("Flash"), 12}},
};
