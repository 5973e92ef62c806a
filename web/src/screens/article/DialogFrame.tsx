// The frame of the screen's small modal dialogs: a dimmed overlay, a titled box, a text and
// a right-aligned row of buttons.
import type { ReactNode } from 'react';

export function DialogFrame({
  titleId,
  title,
  text,
  onOverlayClick,
  children,
}: {
  titleId: string;
  title: string;
  text: ReactNode;
  onOverlayClick: () => void;
  children: ReactNode;
}) {
  return (
    <div
      onClick={(e) => {
        if (e.target === e.currentTarget) onOverlayClick();
      }}
      style={{ position: 'fixed', inset: 0, zIndex: 1200, background: 'rgba(0,0,0,0.56)', display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 16 }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        style={{
          maxWidth: 420,
          width: '100%',
          background: 'var(--bg-primary)',
          border: '1px solid var(--border)',
          borderRadius: 8,
          boxShadow: '0 20px 48px rgba(0,0,0,0.4)',
          padding: 20,
          display: 'flex',
          flexDirection: 'column',
          gap: 12,
        }}
      >
        <div id={titleId} style={{ fontSize: 15, fontWeight: 600 }}>
          {title}
        </div>
        <div style={{ fontSize: 13, color: 'var(--text-secondary)', lineHeight: 1.6 }}>{text}</div>
        <div style={{ display: 'flex', justifyContent: 'flex-end', flexWrap: 'wrap', gap: 8 }}>{children}</div>
      </div>
    </div>
  );
}
