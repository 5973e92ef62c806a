// The studio's right pane: style, visual layout, theme, canvas, sizes, presets, picture, plan
// and export.
import type { CSSProperties, ReactNode } from 'react';
import type { LayoutPresetConfig } from '../../services/files/layoutPresetFile';
import { useCardStore } from './cardStore';
import { BUTTON, Field, HINT, NumberField, SELECT, PANE_TITLE, Section, WARNING_AMBER } from './controls';
import type { ModelOption } from './generation';
import { PicturePanel } from './PicturePanel';
import { PresetArea } from './PresetArea';
import { CANVAS_SIDE_RANGE, FONT_SIZE_RANGE, type LayoutForm } from './presets';
import type { CardStudioTexts } from './texts';
import { CardThemeGallery, CustomPaletteEditor, CUSTOM_THEME, type CardThemeOption } from './themes';
import type { PictureActions } from './usePictureActions';
import {
  CANVAS_SIZES,
  CARD_STYLES,
  SAMPLE_CARD_COPY,
  VISUAL_LAYOUTS,
  canvasSizeCaption,
  canvasSizeMatching,
  takesVisualLayouts,
} from './vocabulary';

const CUSTOM_RATIO = 'custom';

function RadioOption({ chosen, disabled, onChoose, title, children }: { chosen: boolean; disabled?: boolean; onChoose: () => void; title?: string; children: ReactNode }) {
  const style: CSSProperties = {
    ...BUTTON,
    display: 'flex',
    alignItems: 'center',
    gap: 7,
    textAlign: 'left',
    padding: '7px 8px',
    border: '1px solid ' + (chosen ? 'var(--accent)' : 'var(--border)'),
    background: chosen ? 'transparent' : 'var(--bg-primary)',
    fontWeight: chosen ? 700 : 500,
    opacity: disabled ? 0.45 : 1,
    cursor: disabled ? 'not-allowed' : 'pointer',
    minWidth: 0,
  };
  return (
    <button type="button" role="radio" aria-checked={chosen} disabled={disabled} title={title} style={style} onClick={onChoose}>
      {children}
    </button>
  );
}

export interface LayoutPaneProps {
  t: CardStudioTexts;
  lang: string;
  form: LayoutForm;
  setForm: (patch: Partial<LayoutForm>) => void;
  themeOptions: CardThemeOption[];
  currentConfig: () => LayoutPresetConfig;
  applyConfig: (config: LayoutPresetConfig) => void;
  pictures: PictureActions;
  modelOptions: ModelOption[];
  exporting: boolean;
  /** The 1-based numbers of the cards the last export took although they were too full. */
  exportedTooFull: number[];
  onExport: (all: boolean) => void;
}

export function LayoutPane({ t, lang, form, setForm, themeOptions, currentConfig, applyConfig, pictures, modelOptions, exporting, exportedTooFull, onExport }: LayoutPaneProps) {
  const themeId = useCardStore((s) => s.themeId);
  const setThemeId = useCardStore((s) => s.setThemeId);
  const customPalette = useCardStore((s) => s.customPalette);
  const setCustomPalette = useCardStore((s) => s.setCustomPalette);
  const cards = useCardStore((s) => s.cards);
  const active = useCardStore((s) => s.activeCardIndex);
  const zh = lang === 'zh';
  const capable = takesVisualLayouts(form.cardStyle);
  const ratio = canvasSizeMatching(form.width, form.height)?.id ?? CUSTOM_RATIO;
  const activeCard = cards[active];
  const sectionCount = (activeCard?.copy ?? SAMPLE_CARD_COPY).sections.length;

  const chooseStyle = (id: string) => setForm(takesVisualLayouts(id) ? { cardStyle: id } : { cardStyle: id, emphasisMode: 'default' });
  const selectCanvasSize = (id: string) => {
    const row = CANVAS_SIZES.find((c) => c.id === id);
    if (row) setForm({ width: row.width, height: row.height });
  };

  return (
    <>
      <div style={PANE_TITLE}>{t.layout}</div>
      <Section title={t.style}>
        <div role="radiogroup" aria-label={t.styleLabel} style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6 }}>
          {CARD_STYLES.map((s) => (
            <RadioOption key={s.id} chosen={form.cardStyle === s.id} onChoose={() => chooseStyle(s.id)} title={zh ? s.nameEn : s.name}>
              <span
                aria-hidden
                style={{ width: 13, height: 13, flex: '0 0 auto', boxSizing: 'border-box', background: s.palette.background, border: '3px solid ' + s.palette.accent }}
              />
              {/* Names wrap between words; a word too long for the button ends in an ellipsis
                  (the whole name is the label's tooltip) rather than breaking letter by letter. */}
              <span
                style={{ lineHeight: 1.25, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis' }}
                title={zh ? s.name : s.nameEn}
                data-style-id={s.id}
              >
                {zh ? s.name : s.nameEn}
              </span>
            </RadioOption>
          ))}
        </div>
      </Section>
      <Section title={t.emphasis}>
        <div style={{ ...HINT, fontSize: 11 }}>{t.emphasisHint}</div>
        <div style={{ fontSize: 11, fontWeight: 700, color: capable ? 'var(--accent)' : 'var(--text-muted)' }}>
          {capable ? t.emphasisStyles : t.emphasisUnavailable}
        </div>
        <div role="radiogroup" aria-label={t.emphasis} style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6 }}>
          {VISUAL_LAYOUTS.map((l) => (
            <RadioOption
              key={l.id}
              chosen={form.emphasisMode === l.id}
              disabled={!capable && l.id !== 'default'}
              onChoose={() => setForm({ emphasisMode: l.id })}
            >
              <span data-layout-id={l.id}>{zh ? l.name : l.nameEn}</span>
            </RadioOption>
          ))}
        </div>
      </Section>
      <Section title={t.theme}>
        <CardThemeGallery
          options={themeOptions}
          selectedId={themeId}
          onSelect={setThemeId}
          lang={lang}
          labels={{ cardThemes: t.cardThemes, baseThemes: t.baseThemes, imageThemes: t.imageThemes }}
        />
        {themeId === CUSTOM_THEME && <CustomPaletteEditor palette={customPalette} onChange={setCustomPalette} lang={lang} />}
      </Section>
      <Field label={t.ratio} htmlFor="card-ratio">
        <select id="card-ratio" style={SELECT} value={ratio} onChange={(e) => selectCanvasSize(e.target.value)}>
          {CANVAS_SIZES.map((c) => (
            <option key={c.id} value={c.id}>
              {canvasSizeCaption(c)}
            </option>
          ))}
          <option value={CUSTOM_RATIO}>{t.customRatio}</option>
        </select>
      </Field>
      <Field label={t.canvas}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
          <NumberField label={t.canvas + ' W'} id="card-width" value={form.width} {...CANVAS_SIDE_RANGE} onChange={(width) => setForm({ width })} />
          <span style={{ color: 'var(--text-muted)' }}>×</span>
          <NumberField label={t.canvas + ' H'} id="card-height" value={form.height} {...CANVAS_SIDE_RANGE} onChange={(height) => setForm({ height })} />
        </div>
        <div style={HINT}>{t.canvasHint}</div>
      </Field>
      <div style={{ display: 'flex', gap: 12 }}>
        <Field label={t.titleSize} htmlFor="card-title-size">
          <NumberField label={t.titleSize} id="card-title-size" value={form.titleFont} {...FONT_SIZE_RANGE} onChange={(titleFont) => setForm({ titleFont })} />
        </Field>
        <Field label={t.bodySize} htmlFor="card-body-size">
          <NumberField label={t.bodySize} id="card-body-size" value={form.bodyFont} {...FONT_SIZE_RANGE} onChange={(bodyFont) => setForm({ bodyFont })} />
        </Field>
      </div>
      <label style={{ display: 'flex', alignItems: 'center', gap: 7, fontSize: 12, color: 'var(--text-secondary)' }}>
        <input type="checkbox" checked={form.hasFooter} onChange={(e) => setForm({ hasFooter: e.target.checked })} />
        {t.footer}
      </label>
      <PresetArea t={t} currentConfig={currentConfig} applyConfig={applyConfig} />
      <PicturePanel t={t} lang={lang} p={pictures} options={modelOptions} />
      <div data-card-plan="" style={{ fontSize: 12, color: 'var(--text-secondary)', lineHeight: 1.7 }}>
        <div>{t.sections + '：' + sectionCount + '（' + t.automatic + '）'}</div>
        <div>{t.shortTitle + '：' + (activeCard?.plan?.short_title || '—')}</div>
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 6, padding: 10, border: '1px solid var(--border)', borderRadius: 6, background: 'transparent', marginTop: 'auto' }}>
        <button type="button" data-card-export="current" style={BUTTON} disabled={exporting || cards.length === 0} onClick={() => onExport(false)}>
          {exporting ? t.exporting : t.exportCurrent}
        </button>
        {cards.length > 1 && (
          <button type="button" data-card-export="all" style={BUTTON} disabled={exporting} onClick={() => onExport(true)}>
            {exporting ? t.exporting : t.exportAll(cards.length)}
          </button>
        )}
        {exportedTooFull.length > 0 && (
          <div
            role="status"
            data-card-export-note=""
            style={{ fontSize: 12, lineHeight: 1.5, color: 'var(--text-primary)', borderLeft: '3px solid ' + WARNING_AMBER, paddingLeft: 8 }}
          >
            {t.exportedTooFull(exportedTooFull)}
          </div>
        )}
      </div>
    </>
  );
}
