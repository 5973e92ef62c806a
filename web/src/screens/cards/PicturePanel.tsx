// The active card's picture: image model, upload, AI picture, display mode, restyle, sliders.
import { useRef } from 'react';
import { AiUsageMark } from '../../services/components/AiUsageMark';
import { useSettingsStore } from '../../services/stores/settingsStore';
import type { ProviderId } from '../../services/llm/types';
import { useCardStore } from './cardStore';
import { BUTTON, ERROR_RED, Field, HINT, SELECT, Section } from './controls';
import { modelKey, splitModelKey, type ModelOption } from './generation';
import { CARD_IMAGE_ACCEPT, sliderRanges } from './pictures';
import type { CardStudioTexts } from './texts';
import type { PictureActions } from './usePictureActions';
import { ART_STYLES, IMAGE_DISPLAY_MODES, type CardImage, type ImageDisplayMode } from './vocabulary';

function Slider({ label, value, min, max, step, onChange }: { label: string; value: number; min: number; max: number; step: number; onChange: (v: number) => void }) {
  return (
    <Field label={label}>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
    </Field>
  );
}

function Sliders({ image, t, update }: { image: CardImage; t: CardStudioTexts; update: PictureActions['updateActiveImage'] }) {
  const end = image.mode === 'end';
  const ranges = sliderRanges(image.mode);
  const x = image.x ?? (end ? 50 : 72);
  const y = image.y ?? (end ? 30 : 22);
  return (
    <>
      <Slider label={t.opacity + ' ' + Math.round(image.opacity * 100) + '%'} value={image.opacity} min={0.1} max={1} step={0.05} onChange={(v) => update({ opacity: v })} />
      <Slider label={t.imageWidth + ' ' + image.size + '%'} value={image.size} {...ranges.size} step={2} onChange={(v) => update({ size: v })} />
      <Slider label={t.horizontal + ' ' + Math.round(x) + '%'} value={x} {...ranges.x} step={1} onChange={(v) => update({ x: v })} />
      <Slider
        label={(end ? t.topSpace : t.vertical) + ' ' + Math.round(y) + (end ? 'px' : '%')}
        value={y}
        {...ranges.y}
        step={1}
        onChange={(v) => update({ y: v })}
      />
    </>
  );
}

export function PicturePanel({ t, lang, p, options }: { t: CardStudioTexts; lang: string; p: PictureActions; options: ModelOption[] }) {
  const cards = useCardStore((s) => s.cards);
  const active = useCardStore((s) => s.activeCardIndex);
  const setCardImage = useCardStore((s) => s.setCardImage);
  const llmConfig = useSettingsStore((s) => s.llmConfig);
  const setLlmConfig = useSettingsStore((s) => s.setLlmConfig);
  const fileInput = useRef<HTMLInputElement>(null);
  const image = cards[active]?.image;
  const hasCards = cards.length > 0;
  const selectedKey = llmConfig.imageProvider && llmConfig.imageModel ? llmConfig.imageProvider + '::' + llmConfig.imageModel : '';
  const chooseModel = (key: string) => {
    const { provider, model } = splitModelKey(key);
    setLlmConfig({ imageProvider: (key === '' ? '' : provider) as ProviderId, imageModel: key === '' ? '' : model });
  };
  const uploadDisabled = !hasCards || p.uploading || p.generating;
  return (
    <Section title={t.cardImage}>
      <Field label={t.imageModel} htmlFor="card-image-model">
        <select
          id="card-image-model"
          style={SELECT}
          value={selectedKey}
          disabled={p.generating || p.restyling || options.length === 0}
          onChange={(e) => chooseModel(e.target.value)}
        >
          <option value="">{t.chooseModel}</option>
          {options.map((o) => (
            <option key={modelKey(o)} value={modelKey(o)}>
              {o.provider + ' / ' + o.model}
            </option>
          ))}
        </select>
      </Field>
      {/* Side by side while both labels fit on one line, one above the other when not. */}
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
        <button type="button" style={{ ...BUTTON, flex: '1 1 auto', whiteSpace: 'nowrap' }} disabled={uploadDisabled} onClick={() => fileInput.current?.click()}>
          {p.saving.upload ? t.savingImage : p.uploading ? t.processing : image ? t.replaceImage : t.uploadImage}
        </button>
        <input
          ref={fileInput}
          type="file"
          data-card-image-input=""
          accept={CARD_IMAGE_ACCEPT}
          style={{ display: 'none' }}
          disabled={uploadDisabled}
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = '';
            void p.uploadCardImage(file);
          }}
        />
        <button
          type="button"
          className="ai-action-button"
          style={{ ...BUTTON, fontSize: 12, flex: '1 1 auto', whiteSpace: 'nowrap' }}
          disabled={!hasCards || p.generating || p.uploading}
          onClick={() => void p.generateCardImage(active)}
        >
          <AiUsageMark lang={lang} />
          {p.saving.generate ? t.savingImage : p.generating ? t.generatingImage : t.aiIllustration}
        </button>
      </div>
      <div style={HINT}>{t.imageApiHint}</div>
      {image && (
        <>
          <div title={image.name} style={{ fontSize: 12, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', color: 'var(--text-secondary)' }}>
            {image.name}
          </div>
          <Field label={t.displayMode} htmlFor="card-image-mode">
            <select id="card-image-mode" style={SELECT} value={image.mode} onChange={(e) => p.updateActiveImage({ mode: e.target.value as ImageDisplayMode })}>
              {IMAGE_DISPLAY_MODES.map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </select>
          </Field>
          <fieldset style={{ border: '1px solid var(--border)', borderRadius: 6, padding: 10, display: 'flex', flexDirection: 'column', gap: 8, margin: 0 }}>
            <legend style={{ fontSize: 12, padding: '0 4px', color: 'var(--text-secondary)' }}>{t.aiArt}</legend>
            <Field label={t.artStyle} htmlFor="card-art-style">
              <select id="card-art-style" style={SELECT} value={p.artStyle} disabled={p.restyling} onChange={(e) => p.setArtStyle(e.target.value)}>
                {ART_STYLES.map((a) => (
                  <option key={a.value} value={a.value}>
                    {a.label}
                  </option>
                ))}
              </select>
            </Field>
            <button type="button" className="ai-action-button" style={BUTTON} disabled={p.restyling} onClick={() => void p.restyleCardImage()}>
              <AiUsageMark lang={lang} />
              {p.saving.restyle ? t.savingImage : p.restyling ? t.converting : t.convert}
            </button>
            {image.originalSrc && image.originalSrc !== image.src && (
              <button type="button" style={BUTTON} disabled={p.restyling} onClick={() => p.updateActiveImage({ src: image.originalSrc })}>
                {t.restore}
              </button>
            )}
          </fieldset>
          <Sliders image={image} t={t} update={p.updateActiveImage} />
          {image.mode === 'floating' && <div style={HINT}>{t.dragHint}</div>}
          <button
            type="button"
            style={{ ...BUTTON, color: ERROR_RED, borderColor: ERROR_RED, background: 'transparent' }}
            onClick={() => setCardImage(active, undefined)}
          >
            {t.remove}
          </button>
        </>
      )}
    </Section>
  );
}
