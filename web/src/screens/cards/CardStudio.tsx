// The card studio: content and generation on the left, the preview in the centre, layout,
// theme, presets, picture and export on the right.
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import type { LayoutPresetConfig } from '../../services/files/layoutPresetFile';
import { useLanguageStore } from '../../services/stores/languageStore';
import { useSettingsStore } from '../../services/stores/settingsStore';
import { onCardStoreWriteError, useCardStore, type CardStoreFailure } from './cardStore';
import { ContentPane } from './ContentPane';
import { followPointer } from './followPointer';
import { downloadBlob, exportFileName, renderCardPng } from './exportPng';
import type { CardLook } from './frame/CardFrame';
import { LayoutPane } from './LayoutPane';
import { DEFAULT_PANE_WIDTH, type PreviewMode } from './preview';
import { PreviewPane } from './PreviewPane';
import { currentLayoutConfig, layoutFromConfig, type LayoutForm } from './presets';
import { cardStudioTexts, type CardStudioTexts } from './texts';
import { cardThemeOptions, resolveCardPalette, useSelectedThemeDetail, useThemeCatalogue } from './themes';
import { useCardGeneration } from './useCardGeneration';
import { usePictureActions } from './usePictureActions';
import { cardStyleById } from './vocabulary';

/** What the error line says about a refused write, in the interface language. */
export function storeFailureText(t: CardStudioTexts, failure: CardStoreFailure): string {
  if (failure.loss === 'reading') return t.saveFailed + ': ' + failure.message;
  return failure.full ? t.storageFull(failure.loss) : t.storeFailed(failure.loss, failure.message);
}

export const DEFAULT_LAYOUT_FORM: LayoutForm = {
  cardStyle: 'editorial',
  emphasisMode: 'numbers',
  width: 1080,
  height: 1440,
  titleFont: 64,
  bodyFont: 28,
  hasFooter: true,
};

const LEFT_MIN = 260;
const RIGHT_MIN = 220;
const CENTRE_MIN = 320;
const SEPARATORS = 12;

/**
 * The pane widths drawn in a root of that width: a window too narrow for the chosen widths
 * narrows the left pane first, then the right one, down to their minimums, so that the right
 * pane never leaves the window.
 */
export function fittedPaneWidths(widths: { left: number; right: number }, rootWidth: number): { left: number; right: number } {
  if (!(rootWidth > 0)) return widths;
  const room = rootWidth - SEPARATORS - CENTRE_MIN;
  let { left, right } = widths;
  if (left + right > room) left = Math.max(LEFT_MIN, room - right);
  if (left + right > room) right = Math.max(RIGHT_MIN, room - left);
  return { left, right };
}

/** The dragged pane's new width: at least its minimum, at most what leaves the centre 330. */
export function resizedPaneWidth(side: 'left' | 'right', w0: number, dx: number, rootWidth: number, otherWidth: number): number {
  const min = side === 'left' ? LEFT_MIN : RIGHT_MIN;
  const max = Math.max(min, rootWidth - otherWidth - 330);
  const wanted = side === 'left' ? w0 + dx : w0 - dx;
  return Math.min(max, Math.max(min, wanted));
}

const SIDE_PANE = {
  height: '100%',
  minWidth: 0,
  overflowY: 'auto' as const,
  boxSizing: 'border-box' as const,
  padding: 16,
  display: 'flex',
  flexDirection: 'column' as const,
  gap: 14,
  background: 'var(--bg-secondary)',
};

function Separator({ label, onPointerDown }: { label: string; onPointerDown: (e: ReactPointerEvent) => void }) {
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      title={label}
      onPointerDown={onPointerDown}
      style={{ cursor: 'col-resize', touchAction: 'none', display: 'flex', justifyContent: 'center', padding: '0 2px' }}
    >
      <div style={{ width: '100%', background: 'var(--border)' }} />
    </div>
  );
}

export function CardStudio() {
  const lang = useLanguageStore((s) => s.lang);
  const colourTheme = useSettingsStore((s) => s.theme);
  const t = cardStudioTexts(lang);
  const [error, setError] = useState('');
  const [form, setFormState] = useState<LayoutForm>(DEFAULT_LAYOUT_FORM);
  const [previewMode, setPreviewMode] = useState<PreviewMode>('carousel');
  const [paneWidth, setPaneWidth] = useState(DEFAULT_PANE_WIDTH);
  const [widths, setWidths] = useState({ left: 380, right: 280 });
  const [exporting, setExporting] = useState(false);
  // The 1-based numbers of the cards the last export took although they were too full.
  const [exportedTooFull, setExportedTooFull] = useState<number[]>([]);
  const [rootWidth, setRootWidth] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const node = root.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => setRootWidth(entries[0]?.contentRect.width ?? 0));
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  const shown = fittedPaneWidths(widths, rootWidth);
  const frames = useRef(new Map<number, HTMLDivElement>());

  const generation = useCardGeneration(lang, t, setError);
  const pictures = usePictureActions(lang, t, setError);

  const cards = useCardStore((s) => s.cards);
  const active = useCardStore((s) => s.activeCardIndex);
  const themeId = useCardStore((s) => s.themeId);
  const customPalette = useCardStore((s) => s.customPalette);
  const catalogue = useThemeCatalogue();
  const selectedDetail = useSelectedThemeDetail(themeId);

  useEffect(() => onCardStoreWriteError((failure) => setError(storeFailureText(t, failure))), [t]);

  const style = cardStyleById(form.cardStyle);
  const palette = resolveCardPalette(style, { themeId, customPalette, selectedDetail });
  const look: CardLook = useMemo(
    () => ({ style, emphasisMode: form.emphasisMode, palette, width: form.width, height: form.height, titleFont: form.titleFont, bodyFont: form.bodyFont, hasFooter: form.hasFooter }),
    // The palette is a fresh object on each render; its colours decide.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [style, form, palette.background, palette.foreground, palette.accent, palette.muted],
  );
  const themeOptions = useMemo(
    () => cardThemeOptions({ style, themes: catalogue.themes, details: catalogue.details, customPalette, lang }),
    [style, catalogue, customPalette, lang],
  );

  const setForm = (patch: Partial<LayoutForm>) => setFormState((f) => ({ ...f, ...patch }));
  const currentConfig = () => currentLayoutConfig(form, useCardStore.getState().themeId, useCardStore.getState().customPalette);
  const applyConfig = (config: LayoutPresetConfig) => {
    setFormState((f) => layoutFromConfig(config, f.cardStyle));
    useCardStore.getState().setThemeId(config.themeId);
    useCardStore.getState().setCustomPalette(config.customPalette);
  };

  const selectCard = (index: number) => {
    useCardStore.getState().setActiveCardIndex(index);
    if (generation.method === 'manual') generation.loadFormFromActive();
  };

  const exportCardPng = async (index: number) => {
    const card = useCardStore.getState().cards[index];
    const node = frames.current.get(index);
    if (!card || !node) return;
    const png = await renderCardPng(node, form.width, form.height);
    downloadBlob(png, exportFileName(index, card.copy.title, form.width, form.height));
  };

  const exportCardPngs = async (all: boolean) => {
    const s = useCardStore.getState();
    if (s.cards.length === 0) return;
    const indexes = all ? s.cards.map((_c, i) => i) : [s.activeCardIndex];
    setExporting(true);
    setError('');
    setExportedTooFull([]);
    try {
      for (const i of indexes) {
        await exportCardPng(i);
        // One download at a time: let the web view hand this one on before the next capture.
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      // A card too full even at the smallest step is exported as it is drawn, cut; a note under
      // the export buttons says which cards those were.
      setExportedTooFull(indexes.filter((i) => frames.current.get(i)?.dataset.cardTooFull === 'true').map((i) => i + 1));
    } catch (e) {
      setError(t.exportFailed + ': ' + errorMessage(e));
    } finally {
      setExporting(false);
    }
  };

  const startPaneResize = useCallback(
    (side: 'left' | 'right', event: ReactPointerEvent) => {
      event.preventDefault();
      const rootWidth = root.current?.getBoundingClientRect().width ?? 0;
      const startX = event.clientX;
      const w0 = side === 'left' ? shown.left : shown.right;
      const other = side === 'left' ? shown.right : shown.left;
      const body = document.body.style;
      const saved = { cursor: body.cursor, userSelect: body.userSelect };
      body.cursor = 'col-resize';
      body.userSelect = 'none';
      followPointer(
        (e) => {
          const width = resizedPaneWidth(side, w0, e.clientX - startX, rootWidth, other);
          setWidths((w) => ({ ...w, [side]: width }));
        },
        () => {
          body.cursor = saved.cursor;
          body.userSelect = saved.userSelect;
        },
      );
    },
    [shown.left, shown.right],
  );

  return (
    <div
      ref={root}
      data-screen="card"
      style={{
        height: '100%',
        display: 'grid',
        gridTemplateColumns: `${shown.left}px 6px minmax(${CENTRE_MIN}px, 1fr) 6px ${shown.right}px`,
        overflow: 'hidden',
        color: 'var(--text-primary)',
        // Native pickers and option lists follow the page's colour theme.
        colorScheme: colourTheme === 'light' ? 'light' : 'dark',
      }}
    >
      <aside data-card-pane="content" style={{ ...SIDE_PANE, borderRight: '1px solid var(--border)' }}>
        <ContentPane g={generation} t={t} lang={lang} error={error} hasActive={cards[active] !== undefined} />
      </aside>
      <Separator label={t.resizeContent} onPointerDown={(e) => startPaneResize('left', e)} />
      <PreviewPane
        t={t}
        look={look}
        mode={previewMode}
        setMode={setPreviewMode}
        paneWidth={paneWidth}
        setPaneWidth={setPaneWidth}
        frames={frames}
        onSelectCard={selectCard}
      />
      <Separator label={t.resizeLayout} onPointerDown={(e) => startPaneResize('right', e)} />
      <aside data-card-pane="layout" style={{ ...SIDE_PANE, borderLeft: '1px solid var(--border)' }}>
        <LayoutPane
          t={t}
          lang={lang}
          form={form}
          setForm={setForm}
          themeOptions={themeOptions}
          currentConfig={currentConfig}
          applyConfig={applyConfig}
          pictures={pictures}
          modelOptions={generation.modelOptions}
          exporting={exporting}
          exportedTooFull={exportedTooFull}
          onExport={(all) => void exportCardPngs(all)}
        />
      </aside>
    </div>
  );
}
