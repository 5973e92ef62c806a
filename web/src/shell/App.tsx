// The page's root: title bar, navigation rail, one screen at a time, and the dialogs.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { isDesktopHost } from '../bridge';
import { PRODUCT_PAGE_URL } from '../services/llm/llmEndpoints';
import { loadStoredProviderKeys } from '../services/llm/llmKeys';
import { useSettingsStore } from '../services/stores/settingsStore';
import type { ColorTheme } from '../services/llm/types';
import { checkForUpdate } from '../services/host/updateCheck';
import { useLanguageStore } from '../services/stores/languageStore';
import { afterFirstFrame, startupMark } from '../services/lib/firstPaint';
import { handOverArticle, hasUnsavedArticle, useArticleSession } from '../screens/article/session';
import { UnsavedChangesDialog } from '../screens/article/UnsavedChangesDialog';
import { useCloseGuard } from './closeGuard';
import { NavRail, type ScreenKey } from './NavRail';
import { TitleBar } from './TitleBar';
import { routeMaterialsOutput } from './materialsRoute';
import { StorageNotice } from './StorageNotice';
import * as mounts from './mounts';

export const UPDATE_CHECK_DELAY_MS = 5000;

export function applyColorTheme(theme: ColorTheme): void {
  document.documentElement.setAttribute('data-theme', theme);
}

const ROOT_STYLE: CSSProperties = {
  height: '100vh',
  display: 'flex',
  flexDirection: 'column',
  background: 'var(--bg-primary)',
  color: 'var(--text-primary)',
  fontFamily: 'var(--font-sans)',
  overflow: 'hidden',
};

const INSPIRATION_STYLE: CSSProperties = { width: '100%', height: '100%', borderLeft: 'none' };

const hasUnsavedArticleNow = () => hasUnsavedArticle();

export function App() {
  const [screen, setScreen] = useState<ScreenKey>('inspiration');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [tippingOpen, setTippingOpen] = useState(false);
  const [tipError, setTipError] = useState('');
  const [update, setUpdate] = useState<{ latest: string; url: string } | null>(null);
  const theme = useSettingsStore((s) => s.theme);
  const lang = useLanguageStore((s) => s.lang);
  const keysRequested = useRef(false);
  // The article's text outlives its screen, so closing from any screen asks about it.
  const articleUnsaved = useArticleSession(hasUnsavedArticle);
  const closeGuard = useCloseGuard(articleUnsaved, hasUnsavedArticleNow);

  // In the commit that first shows the shell, before it is painted: the first frame is already
  // in the stored theme, and the document says so as soon as the shell is there.
  useLayoutEffect(() => applyColorTheme(theme), [theme]);

  useEffect(() => startupMark('shell-committed'), []);

  // The keyring reads (one host call per provider) and the code of the other screens wait
  // until the first frame is on screen: neither is needed to draw it.
  useEffect(
    () =>
      afterFirstFrame(() => {
        mounts.preloadOtherScreens();
        if (keysRequested.current || !isDesktopHost()) return;
        keysRequested.current = true;
        loadStoredProviderKeys().catch(() => undefined);
      }),
    [],
  );

  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      checkForUpdate()
        .then((result) => {
          if (live && result?.hasUpdate) setUpdate({ latest: result.latest, url: PRODUCT_PAGE_URL });
        })
        .catch(() => undefined);
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  const openSupport = useCallback(() => {
    setTipError('');
    setTippingOpen(true);
  }, []);

  const onMaterialsOutput = useCallback((markdown: string, kind: string) => {
    return routeMaterialsOutput(markdown, kind, {
      showScreen: setScreen,
      setArticle: handOverArticle,
      setCardSource: (text) => mounts.setCardSource?.(text),
    });
  }, []);

  let content;
  if (screen === 'gzh') content = <mounts.ArticleScreen />;
  else if (screen === 'card') content = <mounts.CardScreen />;
  else if (screen === 'materials') content = <mounts.MaterialsScreen onOutput={onMaterialsOutput} />;
  else content = <mounts.InspirationScreen entityId={null} onOpenSupport={openSupport} style={INSPIRATION_STYLE} />;

  const Settings = mounts.SettingsDialog;
  const Tipping = mounts.TippingDialog;

  return (
    <div style={ROOT_STYLE}>
      <TitleBar update={update} onOpenSupport={openSupport} onOpenSettings={() => setSettingsOpen(true)} />
      <StorageNotice />
      <div style={{ flex: 1, display: 'flex', minHeight: 0 }}>
        <NavRail screen={screen} onSelect={setScreen} />
        <main style={{ flex: 1, position: 'relative', overflow: 'hidden', minWidth: 0 }}>{content}</main>
      </div>
      {closeGuard.asking && <UnsavedChangesDialog lang={lang} onClose={closeGuard.close} onCancel={closeGuard.cancel} />}
      {settingsOpen && Settings && <Settings onClose={() => setSettingsOpen(false)} />}
      {tippingOpen && Tipping && (
        <div
          className="tokens-overlay"
          onMouseDown={(e) => {
            if (e.target === e.currentTarget) setTippingOpen(false);
          }}
        >
          <Tipping onClose={() => setTippingOpen(false)} error={tipError} setError={setTipError} />
        </div>
      )}
    </div>
  );
}
