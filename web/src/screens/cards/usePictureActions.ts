// Uploading, generating and restyling the picture of a card. Each action remembers the card it
// was started for by identity, so a picture that finishes after its card moved still lands on
// it, and one whose card is gone is dropped with a message. A new picture is stored before its
// card shows it; meanwhile the action's button says so.
import { useState } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { imageGenerate, imageStyleTransfer } from '../../services/host/imageCommands';
import { useSettingsStore } from '../../services/stores/settingsStore';
import { cardIdAt, useCardStore } from './cardStore';
import { cardImagePrompt, importCardImage, newCardImage, resolveImageEndpoint } from './pictures';
import type { CardStudioTexts } from './texts';
import { ART_STYLES, type CardImage } from './vocabulary';

/** What an action is doing: nothing, its own work (importing, asking the model), or storing its picture. */
type Busy = false | 'working' | 'saving';

export function usePictureActions(lang: string, texts: CardStudioTexts, setError: (text: string) => void) {
  const [uploading, setUploading] = useState<Busy>(false);
  const [generating, setGenerating] = useState<Busy>(false);
  const [restyling, setRestyling] = useState<Busy>(false);
  const [artStyle, setArtStyle] = useState(ART_STYLES[0].value);

  const endpoint = () => {
    const { llmConfig, providerConfigs } = useSettingsStore.getState();
    return resolveImageEndpoint(llmConfig, providerConfigs, texts);
  };

  /** Stores the picture and gives it to the card with that identity, or says that the card is gone. */
  const storeOn = async (
    cardId: string,
    src: string,
    update: (current: CardImage | undefined) => CardImage | undefined,
    setBusy: (busy: Busy) => void,
  ) => {
    setBusy('saving');
    if ((await useCardStore.getState().addCardImageById(cardId, src, update)) === 'gone') setError(texts.pictureDropped);
  };

  const uploadCardImage = async (file: File | undefined) => {
    const s = useCardStore.getState();
    const cardId = cardIdAt(s, s.activeCardIndex);
    if (!file || cardId === null) return;
    setUploading('working');
    setError('');
    try {
      const src = await importCardImage(file);
      await storeOn(cardId, src, () => newCardImage(src, file.name), setUploading);
    } catch (error) {
      setError(texts.importFailed + ': ' + errorMessage(error));
    } finally {
      setUploading(false);
    }
  };

  const generateCardImage = async (index: number) => {
    const s = useCardStore.getState();
    const cardId = cardIdAt(s, index);
    if (cardId === null) return;
    const copy = s.cards[index].copy;
    setGenerating('working');
    setError('');
    try {
      const { baseUrl, apiKey, imageModel } = endpoint();
      const src = await imageGenerate({ baseUrl, apiKey, model: imageModel, prompt: cardImagePrompt(lang, copy) });
      await storeOn(cardId, src, (current) => newCardImage(src, 'AI-' + copy.title + '.png', current), setGenerating);
    } catch (error) {
      setError(texts.illustrationFailed + ': ' + errorMessage(error));
    } finally {
      setGenerating(false);
    }
  };

  const restyleCardImage = async () => {
    const s = useCardStore.getState();
    const cardId = cardIdAt(s, s.activeCardIndex);
    const picture = s.cards[s.activeCardIndex]?.image;
    if (cardId === null || !picture) return;
    const style = ART_STYLES.find((a) => a.value === artStyle) ?? ART_STYLES[0];
    setRestyling('working');
    setError('');
    try {
      const { baseUrl, apiKey, imageModel } = endpoint();
      const source = picture.originalSrc || picture.src;
      const src = await imageStyleTransfer({ baseUrl, apiKey, model: imageModel, imageDataUrl: source, prompt: style.prompt });
      // The picture as it stands now keeps its layout; the last action to finish decides.
      await storeOn(
        cardId,
        src,
        (current) => ({ ...(current ?? picture), src, originalSrc: source, name: style.label + '-' + picture.name }),
        setRestyling,
      );
    } catch (error) {
      setError(texts.transformFailed + ': ' + errorMessage(error));
    } finally {
      setRestyling(false);
    }
  };

  const updateActiveImage = (patch: Partial<CardImage>) => {
    const s = useCardStore.getState();
    const image = s.cards[s.activeCardIndex]?.image;
    if (image) s.setCardImage(s.activeCardIndex, { ...image, ...patch });
  };

  return {
    uploading: uploading !== false,
    generating: generating !== false,
    restyling: restyling !== false,
    /** Which actions are storing their picture. */
    saving: { upload: uploading === 'saving', generate: generating === 'saving', restyle: restyling === 'saving' },
    artStyle,
    setArtStyle,
    uploadCardImage,
    generateCardImage,
    restyleCardImage,
    updateActiveImage,
  };
}

export type PictureActions = ReturnType<typeof usePictureActions>;
